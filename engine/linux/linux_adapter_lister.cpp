#include "engine/linux/linux_adapter_lister.h"

#include <net/if_arp.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/netlink/rtnl_socket.h"

namespace ratimo {
namespace {

// udev describes the links of the first network namespace; in another one the same interface
// index names a different link.
bool InInitialNetNamespace() {
  struct stat own{}, initial{};
  if (stat("/proc/self/ns/net", &own) != 0) return false;
  if (stat("/proc/1/ns/net", &initial) != 0) return true;  // not allowed to look: assume so
  return own.st_ino == initial.st_ino && own.st_dev == initial.st_dev;
}

bool Usable(const netlink::AddrInfo& addr) {
  return addr.address != 0 && (addr.address >> 24) != 127 && addr.netmask != 0;
}

// The first usable address of the link, a primary one before any secondary.
std::optional<netlink::AddrInfo> AddressOf(const std::vector<netlink::AddrInfo>& addrs, int index) {
  std::optional<netlink::AddrInfo> secondary;
  for (const auto& addr : addrs) {
    if (addr.index != index || !Usable(addr)) continue;
    if (!addr.secondary) return addr;
    if (!secondary) secondary = addr;
  }
  return secondary;
}

}  // namespace

std::string UdevModel(const std::filesystem::path& udevDataDir, int ifIndex) {
  if (udevDataDir.empty()) return {};
  std::ifstream in(udevDataDir / ("n" + std::to_string(ifIndex)));
  constexpr std::string_view kKey = "E:ID_MODEL_FROM_DATABASE=";
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(kKey)) return line.substr(kKey.size());
  return {};
}

CLinuxAdapterLister::CLinuxAdapterLister()
    : udevDataDir_(InInitialNetNamespace() ? "/run/udev/data" : "") {}

CLinuxAdapterLister::CLinuxAdapterLister(std::filesystem::path udevDataDir)
    : udevDataDir_(std::move(udevDataDir)) {}

std::vector<AdapterInfo> CLinuxAdapterLister::LanList() { return Build(true); }

std::vector<AdapterInfo> CLinuxAdapterLister::DvbList() { return Build(false); }

std::vector<AdapterInfo> CLinuxAdapterLister::Build(bool lan) {
  netlink::RtnlSocket socket;
  std::vector<netlink::LinkInfo> links;
  std::vector<netlink::AddrInfo> addrs;
  if (socket.DumpLinks(links) != 0) return {};
  if (lan && socket.DumpAddrs(addrs) != 0) return {};
  std::sort(links.begin(), links.end(),
            [](const auto& a, const auto& b) { return a.index < b.index; });

  std::vector<AdapterInfo> list;
  for (const auto& link : links) {
    if (link.type != ARPHRD_ETHER || link.name.empty()) continue;
    AdapterInfo adapter;
    adapter.serviceName = link.name;
    adapter.captureDevice = link.name;
    adapter.description = link.alias;
    if (adapter.description.empty()) adapter.description = UdevModel(udevDataDir_, link.index);
    if (adapter.description.empty()) adapter.description = link.name;
    if (lan) {
      const auto addr = AddressOf(addrs, link.index);
      if (!addr) continue;
      adapter.SetAddress(addr->address, addr->netmask);
    } else {
      adapter.ifIndex = link.index;
    }
    list.push_back(std::move(adapter));
  }
  return list;
}

}  // namespace ratimo
