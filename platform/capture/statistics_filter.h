// The kernel filter of the statistics capture: it keeps the IPv4 and IPv6 frames between the
// adapter's own addresses and hosts outside the adapter's own networks, and drops the rest. One
// decision, written out twice: as a classic filter that hands each counted frame's first byte
// to a ring, and as an eBPF socket filter that counts the frame in the kernel and keeps none.
#pragma once
#include <linux/bpf.h>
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

// A frame counts when the adapter sent it (PACKET_OUTGOING) from one of its addresses, or
// received it (PACKET_HOST) for one of them, and the other side lies outside every network of
// the adapter; for IPv6 also outside link-local (fe80::/10) and multicast (ff00::/8), and not
// unspecified. Both return nullopt when there are too many addresses for one program.

// The program for SO_ATTACH_FILTER: one byte of each counted frame, nothing of the others.
std::optional<std::vector<sock_filter>> StatisticsFilter(const AdapterAddresses& addresses);

// The counters the eBPF program adds to: a per-CPU array indexed by direction (kReceived,
// kTransmitted of capture_records.h), each entry the packets and then the bytes, 64 bits each.
struct KernelCounts {
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
};
constexpr std::uint32_t kKernelCountEntries = 3;

// The program for BPF_PROG_LOAD as a socket filter: adds each counted frame (its whole length)
// to the map `countersFd` and hands no frame on.
std::optional<std::vector<bpf_insn>> StatisticsCounter(const AdapterAddresses& addresses,
                                                       int countersFd);

}  // namespace ratimo::capture
