// What the rtnetlink link and address messages carry that we use, taken apart from the bytes.
#pragma once
#include <linux/netlink.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/link_stats.h"

namespace ratimo::netlink {

struct LinkInfo {
  int index = 0;
  std::string name;
  unsigned type = 0;   // ARPHRD_*
  unsigned flags = 0;  // IFF_*
  std::string alias;
  // The bus device the link sits on, such as "0000:00:1f.6"; empty for virtual links.
  std::string parentDevice;
  std::optional<LinkCounters> counters;
};

struct AddrInfo {
  int index = 0;
  std::uint32_t address = 0;  // host order
  std::uint32_t netmask = 0;  // host order, from the prefix length
  bool secondary = false;
};

struct Addr6Info {
  int index = 0;
  std::array<std::uint8_t, 16> address{};
  unsigned prefixLength = 128;
};

// An RTM_NEWLINK or RTM_DELLINK message; nullopt for any other message or truncated bytes.
// `length` is what the datagram still holds from `message` on.
std::optional<LinkInfo> ParseLink(const nlmsghdr* message, std::size_t length);
// An IPv4 RTM_NEWADDR message; nullopt otherwise.
std::optional<AddrInfo> ParseAddr(const nlmsghdr* message, std::size_t length);
// An IPv6 RTM_NEWADDR message; nullopt otherwise.
std::optional<Addr6Info> ParseAddr6(const nlmsghdr* message, std::size_t length);

std::uint32_t PrefixToMask(unsigned prefixLength);

}  // namespace ratimo::netlink
