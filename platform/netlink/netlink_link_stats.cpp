/*
 * Reads one interface's byte counters over one shared rtnetlink socket, with calls serialized by a
 * mutex.
 */
#include "platform/netlink/netlink_link_stats.h"

namespace ratimo {

std::optional<LinkCounters> NetlinkLinkStats::Read(int ifIndex) {
  std::lock_guard lock(mutex_);
  netlink::LinkInfo link;
  if (socket_.GetLink(ifIndex, link) != 0) return std::nullopt;
  // This is still nullopt when the link reports no statistics.
  return link.counters;
}

}  // namespace ratimo
