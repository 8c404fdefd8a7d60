// The kernel's own account of each PPP link, taken from its link events independently of the
// engine: the byte counters when the link went down and when it was deleted (its last word).
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/link_stats.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo::dialup {

struct LinkEnd {
  std::optional<LinkCounters> down;     // in the first event without IFF_UP after it was up
  std::optional<LinkCounters> deleted;  // in its RTM_DELLINK
};

class LinkMonitor {
 public:
  LinkMonitor();
  ~LinkMonitor();
  LinkMonitor(const LinkMonitor&) = delete;
  LinkMonitor& operator=(const LinkMonitor&) = delete;

  // 0 when listening, else the errno of opening the socket.
  int OpenError() const { return socket_.OpenError(); }
  // What was seen of the link with this index so far; ENOBUFS (events lost) is `overflowed`.
  LinkEnd End(int ifIndex);
  bool Overflowed() const { return overflowed_; }

 private:
  void Run();

  netlink::RtnlSocket socket_;
  std::mutex mutex_;
  std::map<int, bool> up_;
  std::map<int, LinkEnd> ends_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> overflowed_{false};
  std::thread thread_;
};

}  // namespace ratimo::dialup
