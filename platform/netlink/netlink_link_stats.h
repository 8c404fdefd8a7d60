// Byte counters of an interface from rtnetlink (IFLA_STATS64), in the caller's namespace.
#pragma once
#include <mutex>

#include "platform/link_stats.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo {

class NetlinkLinkStats final : public ILinkStats {
 public:
  std::optional<LinkCounters> Read(int ifIndex) override;

 private:
  std::mutex mutex_;
  netlink::RtnlSocket socket_;
};

}  // namespace ratimo
