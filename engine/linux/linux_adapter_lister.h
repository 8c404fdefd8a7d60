// The LAN and DVB adapter lists from one rtnetlink link dump and one address dump.
#pragma once
#include <filesystem>

#include "engine/adapter_info.h"
#include "platform/netlink/link_description.h"

namespace ratimo {

class CLinuxAdapterLister final : public IAdapterLister {
 public:
  // Hardware models from udev's database, when this process sees the links udev describes.
  CLinuxAdapterLister() = default;
  // `udevDataDir`: where udev keeps n<ifindex> files; empty for no hardware models.
  explicit CLinuxAdapterLister(std::filesystem::path udevDataDir);

  // Ethernet-type links with a usable IPv4 address (not 0, not 127.x, mask not 0).
  std::vector<AdapterInfo> LanList() override;
  // Every Ethernet-type link, without an address, with its interface index.
  std::vector<AdapterInfo> DvbList() override;

 private:
  std::vector<AdapterInfo> Build(bool lan);

  netlink::LinkDescriber describer_;
};

}  // namespace ratimo
