// The LAN and DVB adapter lists from one rtnetlink link dump and one address dump.
#pragma once
#include <filesystem>

#include "engine/adapter_info.h"

namespace ratimo {

class CLinuxAdapterLister final : public IAdapterLister {
 public:
  // Hardware models from udev's database, when this process sees the links udev describes.
  CLinuxAdapterLister();
  // `udevDataDir`: where udev keeps n<ifindex> files; empty for no hardware models.
  explicit CLinuxAdapterLister(std::filesystem::path udevDataDir);

  // Ethernet-type links with a usable IPv4 address (not 0, not 127.x, mask not 0).
  std::vector<AdapterInfo> LanList() override;
  // Every Ethernet-type link, without an address, with its interface index.
  std::vector<AdapterInfo> DvbList() override;

 private:
  std::vector<AdapterInfo> Build(bool lan);

  std::filesystem::path udevDataDir_;
};

// udev's ID_MODEL_FROM_DATABASE of interface `ifIndex`, or "".
std::string UdevModel(const std::filesystem::path& udevDataDir, int ifIndex);

}  // namespace ratimo
