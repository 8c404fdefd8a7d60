// Big-endian field access for the wire formats; callers have checked the bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ratimo::probe::wire {

// Bytes 0x12 then 0x34 at `at` give 0x1234; the first byte is promoted to int before the shift, so
// it lands in bits 8 to 15.
inline std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
// Each byte is widened to 32 bits before shifting, so shifting the first byte by 24 stays in
// unsigned arithmetic.
inline std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         b[at + 3];
}
inline void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
// The high half goes at `at` and the low half at `at + 2`, so 0x0A000001 is written as 0A 00 00
// 01.
inline void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v >> 16));
  Put16(b, at + 2, static_cast<std::uint16_t>(v));
}

}  // namespace ratimo::probe::wire
