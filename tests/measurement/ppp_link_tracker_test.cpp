// Dial-up events from PPP link events.
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>

#include "platform/netlink/ppp_link_tracker.h"

namespace ratimo {
namespace {

using Event = IRasNotifier::Event;

// Up means both IFF_UP and IFF_RUNNING are set, while down clears every flag. The type defaults to
// PPP, so only the Ethernet steps pass another type.
netlink::LinkInfo Link(int index, bool up, unsigned type = ARPHRD_PPP) {
  netlink::LinkInfo link;
  link.index = index;
  link.type = type;
  link.flags = up ? IFF_UP | IFF_RUNNING : 0;
  return link;
}

TEST(PppLinkTrackerTest, EventsFollowTheLinksLife) {
  struct Step {
    const char* what;
    netlink::LinkInfo link;
    bool deleted;
    std::optional<Event> event;
  };
  // The steps run in order on one tracker, so each expected event depends on what the earlier
  // steps left in it. Unit 5 gets its Disconnected from being set down, not from being deleted.
  // Unit 6 is deleted without ever having been up and still reports Disconnected. Unit 7, first
  // seen already up, reports Connected at once.
  const Step steps[] = {
      {"pppd makes the unit", Link(5, false), false, std::nullopt},
      {"the unit comes up: connected", Link(5, true), false, Event::Connected},
      {"another change while up", Link(5, true), false, std::nullopt},
      {"set down: disconnected", Link(5, false), false, Event::Disconnected},
      {"deleted after being up and down: nothing more", Link(5, false), true, std::nullopt},
      {"a second dial makes a unit", Link(6, false), false, std::nullopt},
      {"deleted without ever being up: a failed dial", Link(6, false), true, Event::Disconnected},
      {"a link up and deleted at once", Link(7, true), false, Event::Connected},
      {"...disconnected", Link(7, true), true, Event::Disconnected},
      {"Ethernet links are no dial-up", Link(2, true, ARPHRD_ETHER), false, std::nullopt},
      {"...nor their deletion", Link(2, false, ARPHRD_ETHER), true, std::nullopt},
  };
  PppLinkTracker tracker;
  for (const auto& step : steps) EXPECT_EQ(tracker.Track(step.link, step.deleted), step.event) << step.what;
}

TEST(PppLinkTrackerTest, LinksAlreadyUpWhenWatchingBeginsAreKnown) {
  PppLinkTracker tracker;
  // Seeds links that exist before watching begins. Link 3, already up, then gives no Connected on
  // its next up report but gives Disconnected when deleted. Link 4, known as down, gives Connected
  // when it comes up.
  tracker.Known(Link(3, true));
  tracker.Known(Link(4, false));
  EXPECT_EQ(tracker.Track(Link(3, true), false), std::nullopt);
  EXPECT_EQ(tracker.Track(Link(3, true), true), Event::Disconnected);
  EXPECT_EQ(tracker.Track(Link(4, true), false), Event::Connected);
}

}  // namespace
}  // namespace ratimo
