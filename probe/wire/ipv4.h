// The IPv4 header fields (RFC 791) the probe reads or rewrites below its stack: the check at
// the link boundary and the compressed-header decompressor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ratimo::probe::wire::ipv4 {

inline constexpr std::size_t kVersionHeaderLength = 0;  // version in the high nibble, length in words in the low
inline constexpr std::size_t kTotalLength = 2;
inline constexpr std::size_t kIdentification = 4;
inline constexpr std::size_t kProtocol = 9;
inline constexpr std::size_t kChecksum = 10;
inline constexpr std::size_t kMinHeaderSize = 20;
inline constexpr std::size_t kMaxHeaderSize = 60;

inline constexpr std::uint8_t kProtocolTcp = 6;

// Callers have checked that the first byte is there.
inline unsigned Version(std::span<const std::uint8_t> header) { return header[kVersionHeaderLength] >> 4; }
inline std::size_t HeaderLength(std::span<const std::uint8_t> header) {
  return (header[kVersionHeaderLength] & 0x0Fu) * 4u;
}

}  // namespace ratimo::probe::wire::ipv4
