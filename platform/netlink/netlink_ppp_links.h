// PPP links from one rtnetlink link dump; kernel PPP support from the device node or module.
#pragma once
#include <filesystem>
#include <mutex>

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
  std::filesystem::path root_;
  std::mutex mutex_;
  netlink::RtnlSocket socket_;
};

}  // namespace ratimo
