/*
 * Reads and writes CHAP's Value-Size, Value and Name layout. The parse returns spans into the
 * caller's buffer, so they are valid only while that buffer is.
 */
#include "probe/wire/chap.h"

#include <algorithm>

namespace ratimo::probe::wire {

std::optional<ChapValue> ParseChapValue(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const std::size_t size = data[0];
  // With a size byte of 16, 17 bytes of data give an empty name and 16 bytes give nullopt.
  if (1 + size > data.size()) return std::nullopt;
  return ChapValue{data.subspan(1, size), data.subspan(1 + size)};
}

std::vector<std::uint8_t> EmitChapValue(std::span<const std::uint8_t> value, std::string_view name) {
  const std::size_t size = std::min<std::size_t>(value.size(), 255);
  std::vector<std::uint8_t> out(1 + size + name.size());
  out[0] = static_cast<std::uint8_t>(size);
  std::copy_n(value.begin(), size, out.begin() + 1);
  // The name is copied whole after the cut value; its size is not limited.
  std::copy(name.begin(), name.end(), out.begin() + 1 + static_cast<std::ptrdiff_t>(size));
  return out;
}

}  // namespace ratimo::probe::wire
