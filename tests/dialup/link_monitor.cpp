/*
 * Listens on a route netlink socket subscribed to link events, on a thread started only when the
 * socket opened. For each PPP interface index it keeps the counters from the first down event
 * after an up one and from the deletion; End reads them under the mutex.
 */
#include "tests/dialup/link_monitor.h"

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>

#include <cerrno>

namespace ratimo::dialup {

LinkMonitor::LinkMonitor() : socket_(RTMGRP_LINK) {
  if (socket_.OpenError() == 0) thread_ = std::thread([this] { Run(); });
}

LinkMonitor::~LinkMonitor() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

LinkEnd LinkMonitor::End(int ifIndex) {
  std::lock_guard lock(mutex_);
  const auto it = ends_.find(ifIndex);
  return it == ends_.end() ? LinkEnd{} : it->second;
}

void LinkMonitor::Run() {
  while (!stop_) {
    pollfd ready{socket_.Fd(), POLLIN, 0};
    // The 100 ms limit makes the loop recheck stop_, so the destructor's join returns.
    if (poll(&ready, 1, 100) <= 0) continue;
    const int error = socket_.ReadEvents([this](const netlink::LinkInfo& link, bool deleted) {
      if (link.type != ARPHRD_PPP) return;
      std::lock_guard lock(mutex_);
      bool& wasUp = up_[link.index];
      LinkEnd& end = ends_[link.index];
      if (deleted) {
        end.deleted = link.counters;
        // Dropping the up state means a reused index starts out as not up.
        up_.erase(link.index);
        return;
      }
      const bool up = (link.flags & IFF_UP) != 0;
      if (wasUp && !up && !end.down) end.down = link.counters;
      wasUp = up;
    });
    if (error == ENOBUFS) overflowed_ = true;
  }
}

}  // namespace ratimo::dialup
