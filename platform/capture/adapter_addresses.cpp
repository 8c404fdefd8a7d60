/*
 * Dumps the IPv4 and IPv6 addresses of every interface over netlink and keeps only those of
 * `ifIndex`. When a dump fails it returns nullopt with that errno, and the IPv6 dump is not made
 * when the IPv4 one fails.
 */
#include "platform/capture/adapter_addresses.h"

namespace ratimo::capture {

std::optional<AdapterAddresses> ReadAdapterAddresses(netlink::RtnlSocket& socket, int ifIndex,
                                                     int& error) {
  std::vector<netlink::AddrInfo> ipv4;
  std::vector<netlink::Addr6Info> ipv6;
  if ((error = socket.DumpAddrs(ipv4)) != 0 || (error = socket.DumpAddrs6(ipv6)) != 0)
    return std::nullopt;
  AdapterAddresses addresses;
  for (const auto& addr : ipv4)
    if (addr.index == ifIndex && addr.address != 0)
      addresses.ipv4.push_back({addr.address, addr.netmask});
  for (const auto& addr : ipv6) {
    // Link-local is fe80::/10, so the first byte is 0xfe and the top two bits of the second byte
    // are 10; for example 0x80 & 0xc0 gives 0x80.
    const bool linkLocal = addr.address[0] == 0xfe && (addr.address[1] & 0xc0) == 0x80;
    if (addr.index == ifIndex && !linkLocal) addresses.ipv6.push_back({addr.address, addr.prefixLength});
  }
  return addresses;
}

}  // namespace ratimo::capture
