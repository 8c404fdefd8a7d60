// The CHAP secret table: five entries of name and secret. The lookup answers with the first
// entry whatever name is asked for.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ratimo::probe {

namespace auth_error {
inline constexpr int kInvalidParameter = 14;
inline constexpr int kTableFull = 200;
}  // namespace auth_error

class ChapSecrets {
 public:
  static constexpr std::size_t kEntries = 5;
  static constexpr std::size_t kMaxName = 100;
  static constexpr std::size_t kMaxSecret = 32;

  // 0, or auth_error.
  int Add(std::string_view name, std::span<const std::uint8_t> secret);
  void Clear() { entries_ = {}; }
  std::optional<std::span<const std::uint8_t>> First() const;

 private:
  struct Entry {
    std::string name;  // empty: free
    std::vector<std::uint8_t> secret;
  };
  std::array<Entry, kEntries> entries_;
};

// MD5 over identifier, secret and challenge value: the CHAP response (RFC 1994).
std::array<std::uint8_t, 16> ChapDigest(std::uint8_t identifier, std::span<const std::uint8_t> secret,
                                        std::span<const std::uint8_t> challenge);

}  // namespace ratimo::probe
