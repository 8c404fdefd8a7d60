/*
 * Checks key paths, value names and value data against the limits of reg_checks.h. SplitKeyPath
 * and SplitMultiSz split and check in one pass, and ValidValueData reuses SplitMultiSz for
 * MULTI_SZ.
 */
#include "platform/registry/reg_checks.h"

#include <algorithm>

namespace ratimo {
namespace {

// Length as Windows counts it: UTF-16 code units of the UTF-8 text.
std::size_t Utf16Length(std::string_view utf8) {
  // "a", U+20AC and U+1F600 take 1 + 3 + 4 bytes. Their three lead bytes count 3 units and the
  // 0xF0 lead one more, so the length is 4.
  std::size_t units = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) ++units;  // every sequence start
    if (byte >= 0xF0) ++units;           // outside the BMP: a surrogate pair
  }
  return units;
}

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
  std::vector<std::string> components;
  // An empty path gives no components, which means the root itself.
  if (path.empty()) return components;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    // A leading, trailing or doubled backslash yields an empty component, and that fails the whole
    // path.
    if (name.empty() || HasNul(name) || Utf16Length(name) > kMaxKeyNameChars) return std::nullopt;
    components.emplace_back(name);
    if (end == std::string_view::npos) return components;
    start = end + 1;
  }
}

bool ValidValueName(std::string_view name) {
  return !HasNul(name) && Utf16Length(name) <= kMaxValueNameChars;
}

std::optional<std::vector<std::string>> SplitMultiSz(const std::vector<std::uint8_t>& data) {
  std::vector<std::string> strings;
  // "\0" alone gives no strings and "ab\0\0" gives {"ab"}. "ab\0" is rejected because its only NUL
  // is the closing one, and "\0\0" is rejected because it holds an empty string.
  if (data.empty() || data.back() != 0) return std::nullopt;
  auto it = data.begin();
  auto last = data.end() - 1;  // the closing NUL
  while (it != last) {
    auto nul = std::find(it, last, std::uint8_t{0});
    if (nul == it || nul == last) return std::nullopt;  // empty string, or unterminated
    strings.emplace_back(it, nul);
    it = nul + 1;
  }
  return strings;
}

bool ValidValueData(const RegValue& value) {
  const auto& data = value.data;
  switch (value.type) {
    case RegType::SZ:
    case RegType::EXPAND_SZ:
      // String data must hold no NUL at all, since strings are stored without a terminator.
      return std::find(data.begin(), data.end(), std::uint8_t{0}) == data.end();
    case RegType::MULTI_SZ: return SplitMultiSz(data).has_value();
    case RegType::DWORD: return data.size() == 4;
    case RegType::QWORD: return data.size() == 8;
    case RegType::BINARY: return true;
  }
  return false;
}

}  // namespace ratimo
