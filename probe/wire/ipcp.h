// IPCP's options (RFC 1332, RFC 1877) with their parse and emit; the packet codes are the
// control protocols' (wire/lcp.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probe/wire/ppp.h"

namespace ratimo::probe::wire {

namespace ipcp {
enum Option : std::uint8_t {
  kIpAddresses = 1,
  kCompression = 2,
  kIpAddress = 3,
  kPrimaryDns = 129,
  kPrimaryNbns = 130,
  kSecondaryDns = 131,
  kSecondaryNbns = 132,
};
inline constexpr std::uint8_t kHighestOption = 132;
// Van Jacobson compression is named by the PPP protocol number of its compressed frames.
inline constexpr std::uint16_t kVanJacobson = ppp::kVjCompressed;

// The fixed part an option's data must have: two addresses, a compression protocol, or one
// address.
std::size_t FixedSize(std::uint8_t option);

// The compression option as Van Jacobson's: the highest slot id and whether a compressed frame
// may leave out its slot id.
struct VanJacobson {
  std::uint8_t maxSlotId;
  std::uint8_t compressSlotId;
};
// nullopt for another protocol or an option without both slot fields.
std::optional<VanJacobson> ParseVanJacobson(std::span<const std::uint8_t> data);
void EmitCompression(std::vector<std::uint8_t>& out, std::uint16_t protocol, VanJacobson slots);

// The IP-Addresses option: the sender's address, then the one it suggests for its peer.
void EmitAddresses(std::vector<std::uint8_t>& out, std::uint32_t address, std::uint32_t second);
// The caller has checked FixedSize.
std::uint32_t ParseSecondAddress(std::span<const std::uint8_t> data);
}  // namespace ipcp

}  // namespace ratimo::probe::wire
