/*
 * Builds the LAN and DVB adapter lists from an rtnetlink link dump, plus an address dump for the
 * LAN list. Links are sorted by interface index, and links that are not Ethernet-type or have no
 * name are dropped. Each kept link gets its name as service and capture device, and a description
 * from the udev-backed describer. The LAN list then keeps only links with a usable IPv4 address,
 * while the DVB list keeps every such link with its index.
 */
#include "engine/linux/linux_adapter_lister.h"

#include <net/if_arp.h>

#include <algorithm>
#include <optional>

#include "platform/netlink/rtnl_socket.h"

namespace ratimo {
namespace {

// Rejects a zero address, any address whose top byte is 127, and a zero netmask.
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

CLinuxAdapterLister::CLinuxAdapterLister(std::filesystem::path udevDataDir)
    : describer_(std::move(udevDataDir)) {}

std::vector<AdapterInfo> CLinuxAdapterLister::LanList() { return Build(true); }

std::vector<AdapterInfo> CLinuxAdapterLister::DvbList() { return Build(false); }

std::vector<AdapterInfo> CLinuxAdapterLister::Build(bool lan) {
  netlink::RtnlSocket socket;
  std::vector<netlink::LinkInfo> links;
  std::vector<netlink::AddrInfo> addrs;
  // A failed dump gives an empty list, never a partial one; the address dump is made only for the
  // LAN list.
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
    adapter.description = describer_.Describe(link);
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
