/*
 * Classifies PPP links and keeps, per interface index, whether each link is up now and whether it
 * has ever been up, turning link events into dial-up events.
 */
#include "platform/netlink/ppp_link_tracker.h"

#include <net/if.h>
#include <net/if_arp.h>

namespace ratimo {

bool IsPppLink(const netlink::LinkInfo& link) { return link.type == ARPHRD_PPP; }

bool IsLinkUp(const netlink::LinkInfo& link) { return (link.flags & IFF_UP) != 0; }

void PppLinkTracker::Known(const netlink::LinkInfo& link) {
  // A link found down is seeded as never up, so its deletion is announced like a failed dial.
  if (IsPppLink(link)) states_[link.index] = {IsLinkUp(link), IsLinkUp(link)};
}

std::optional<IRasNotifier::Event> PppLinkTracker::Track(const netlink::LinkInfo& link,
                                                         bool deleted) {
  if (!IsPppLink(link)) return std::nullopt;
  // An unknown index gets a default state: down and never up.
  State& state = states_[link.index];
  if (deleted) {
    // Example: a link created down comes up (Connected), goes down (Disconnected) and is then
    // deleted with up false and everUp true, so nothing more is announced. A link created and
    // deleted without ever coming up is announced as Disconnected.
    const bool announce = state.up || !state.everUp;
    states_.erase(link.index);
    if (announce) return IRasNotifier::Event::Disconnected;
    return std::nullopt;
  }
  const bool up = IsLinkUp(link);
  const bool wasUp = state.up;
  state.up = up;
  state.everUp = state.everUp || up;
  // Repeated events with an unchanged up state give nothing.
  if (up && !wasUp) return IRasNotifier::Event::Connected;
  if (!up && wasUp) return IRasNotifier::Event::Disconnected;
  return std::nullopt;
}

}  // namespace ratimo
