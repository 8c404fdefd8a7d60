/*
 * Encodes and decodes the data of IPCP's IP-Addresses and compression options at fixed big-endian
 * offsets. It hands each finished data block to AppendOption, which adds the type and length
 * header.
 */
#include "probe/wire/ipcp.h"

#include "probe/wire/bytes.h"

namespace ratimo::probe::wire::ipcp {

namespace {
// Compression option data: the protocol, then Van Jacobson's two slot fields.
constexpr std::size_t kCompressionProtocol = 0;
constexpr std::size_t kMaxSlotId = 2;
constexpr std::size_t kCompressSlotId = 3;
constexpr std::size_t kVanJacobsonSize = 4;
// IP-Addresses option data: two addresses.
constexpr std::size_t kSecondAddress = 4;
constexpr std::size_t kAddressesSize = 8;
}  // namespace

std::size_t FixedSize(std::uint8_t option) {
  switch (option) {
    case kIpAddresses: return kAddressesSize;
    // Only the two-byte protocol is required here; ParseVanJacobson checks separately for the two
    // slot fields.
    case kCompression: return 2;
    // Every other option, including IP-Address and the DNS and NBNS options, needs one four-byte
    // address.
    default: return 4;
  }
}

std::optional<VanJacobson> ParseVanJacobson(std::span<const std::uint8_t> data) {
  // The size test comes first so Get16 never reads past the data. A two-byte option naming Van
  // Jacobson still gives nullopt.
  if (data.size() < kVanJacobsonSize || Get16(data, kCompressionProtocol) != kVanJacobson) return std::nullopt;
  return VanJacobson{data[kMaxSlotId], data[kCompressSlotId]};
}

void EmitCompression(std::vector<std::uint8_t>& out, std::uint16_t protocol, VanJacobson slots) {
  std::uint8_t value[kVanJacobsonSize];
  Put16(value, kCompressionProtocol, protocol);
  value[kMaxSlotId] = slots.maxSlotId;
  value[kCompressSlotId] = slots.compressSlotId;
  AppendOption(out, kCompression, value);
}

void EmitAddresses(std::vector<std::uint8_t>& out, std::uint32_t address, std::uint32_t second) {
  std::uint8_t value[kAddressesSize];
  Put32(value, 0, address);
  Put32(value, kSecondAddress, second);
  AppendOption(out, kIpAddresses, value);
}

// Reads bytes 4 to 7; once the data is known to be at least FixedSize (8), they are present.
std::uint32_t ParseSecondAddress(std::span<const std::uint8_t> data) { return Get32(data, kSecondAddress); }

}  // namespace ratimo::probe::wire::ipcp
