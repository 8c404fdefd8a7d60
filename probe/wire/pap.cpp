/*
 * Parses and builds PAP data made of counted fields: a length byte, then that many bytes. Parsing
 * returns views into the caller's buffer. Building appends each field through AppendCounted, which
 * truncates the text at 255 bytes.
 */
#include "probe/wire/pap.h"

#include <algorithm>

namespace ratimo::probe::wire {

namespace {
constexpr std::size_t kMaxField = 255;

// Grows `out` by one length byte plus the text and writes in place, so a second call lands right
// after the first field.
void AppendCounted(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::size_t length = std::min(text.size(), kMaxField);
  const std::size_t at = out.size();
  out.resize(at + 1 + length);
  out[at] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, out.begin() + static_cast<std::ptrdiff_t>(at + 1));
}
}  // namespace

std::optional<PapRequest> ParsePapRequest(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const std::size_t idLength = data[0];
  // The peer id and the password's length byte must both fit; an idLength of 3 needs at least 5
  // bytes.
  if (1 + idLength + 1 > data.size()) return std::nullopt;
  const std::size_t passwordLength = data[1 + idLength];
  // Bytes after the password are ignored.
  if (2 + idLength + passwordLength > data.size()) return std::nullopt;
  return PapRequest{data.subspan(1, idLength), data.subspan(2 + idLength, passwordLength)};
}

std::vector<std::uint8_t> EmitPapRequest(std::string_view peerId, std::string_view password) {
  std::vector<std::uint8_t> out;
  AppendCounted(out, peerId);
  AppendCounted(out, password);
  return out;
}

std::span<const std::uint8_t> ParsePapMessage(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  // `data.size() - 1` cannot wrap, because the empty case returned above.
  return data.subspan(1, std::min<std::size_t>(data[0], data.size() - 1));
}

std::vector<std::uint8_t> EmitPapMessage(std::string_view message) {
  std::vector<std::uint8_t> out;
  AppendCounted(out, message);
  return out;
}

}  // namespace ratimo::probe::wire
