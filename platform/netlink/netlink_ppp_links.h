// PPP links from one rtnetlink link dump; kernel PPP support from the device node or module.
#pragma once
#include <filesystem>
#include <linux/rtnetlink.h>

#include <mutex>
#include <set>

#include "platform/netlink/ppp_links.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo {

class NetlinkPppLinks final : public IPppLinks {
 public:
  // `root`: where /dev, /sys and /lib/modules are looked for.
  explicit NetlinkPppLinks(std::filesystem::path root = "/") : root_(std::move(root)) {}
  bool Supported() override;
  std::optional<std::vector<PppLinkReading>> ReadLinks(int& error) override;

 private:
  // Takes the link events waiting now: the last counters of deleted PPP links into `gone`.
  void TakeDeletions(std::vector<PppLinkReading>& gone);

  std::filesystem::path root_;
  std::mutex mutex_;
  netlink::RtnlSocket socket_;
  // A deleted link's counters come only with its event; without events (the socket could not
  // be opened, or the kernel dropped some) such bytes are lost, as before.
  netlink::RtnlSocket events_{RTMGRP_LINK};
  std::set<int> seenUp_;
};

}  // namespace ratimo
