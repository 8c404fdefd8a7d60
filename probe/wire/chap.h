// CHAP packet data (RFC 1994): Challenge and Response carry a value and a name; Success and
// Failure carry a message, which is simply the rest of the packet.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ratimo::probe::wire {

namespace chap {
enum Code : std::uint8_t { kChallenge = 1, kResponse = 2, kSuccess = 3, kFailure = 4 };
inline constexpr std::size_t kMd5Size = 16;
}  // namespace chap

struct ChapValue {
  std::span<const std::uint8_t> value;
  std::span<const std::uint8_t> name;
};

// Value-Size must stay within the data; the name is what follows the value.
std::optional<ChapValue> ParseChapValue(std::span<const std::uint8_t> data);
// The value is at most 255 bytes (its size byte); longer values are cut.
std::vector<std::uint8_t> EmitChapValue(std::span<const std::uint8_t> value, std::string_view name);

}  // namespace ratimo::probe::wire
