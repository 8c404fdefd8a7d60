// The kernel filter of the statistics capture: it keeps the IPv4 and IPv6 frames between the
// adapter's own addresses and hosts outside the adapter's own networks, and drops the rest.
#pragma once
#include <linux/filter.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ratimo::capture {

struct Ipv4Network {
  std::uint32_t address = 0;  // host order
  std::uint32_t netmask = 0;  // host order
};

struct Ipv6Network {
  std::array<std::uint8_t, 16> address{};
  unsigned prefixLength = 128;
};

// What the adapter has now. Link-local IPv6 addresses belong to no outside host's traffic and
// need not be listed.
struct AdapterAddresses {
  std::vector<Ipv4Network> ipv4;
  std::vector<Ipv6Network> ipv6;
};

// The program for SO_ATTACH_FILTER: a frame counts when the adapter sent it (PACKET_OUTGOING)
// from one of its addresses, or received it (PACKET_HOST) for one of them, and the other side
// lies outside every network of the adapter; for IPv6 also outside link-local (fe80::/10) and
// multicast (ff00::/8), and not unspecified. Nullopt when there are too many addresses for one
// program.
std::optional<std::vector<sock_filter>> StatisticsFilter(const AdapterAddresses& addresses);

}  // namespace ratimo::capture
