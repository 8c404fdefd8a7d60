/*
 * Reads the three rate keys from the server's text. Each line is capped at 255 characters and
 * loses a trailing carriage return. Its value is taken from the fourth character on when the line
 * starts with DS, US or FP.
 */
#include "check/core/line_config.h"

#include <cctype>
#include <charconv>
#include <string>

namespace ratimo::check {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kValueColumn = 3;  // the value starts at the fourth character

std::uint32_t Number(std::string_view value) {
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // No leading digits, or a number too large for 32 bits, gives 0. Text after the digits is
  // ignored: "16000 kbit" gives 16000.
  return error == std::errc() && end != value.data() ? number : 0;
}

bool StartsWithTrue(std::string_view value) {
  if (value.size() < 4) return false;
  std::string word(value.substr(0, 4));
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Case-insensitive, and only the first four characters count: "TRUE" and "Trueish" give true,
  // "yes" gives false.
  return word == "true";
}

}  // namespace

LineConfig ParseLineConfig(std::string_view document) {
  LineConfig config;
  std::size_t start = 0;
  while (start < document.size()) {
    std::size_t end = document.find('\n', start);
    if (end == std::string_view::npos) end = document.size();
    // The cut comes before the carriage return is stripped, so a longer line loses its carriage
    // return along with the rest.
    std::string_view line = document.substr(start, std::min(end - start, kMaxLine));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line of three characters or fewer has no value, e.g. "DS " is skipped. The third character
    // is never checked, so "DS:5" also reads 5.
    if (line.size() <= kValueColumn) continue;
    const std::string_view value = line.substr(kValueColumn);
    if (line.starts_with("DS")) config.downstream = Number(value);
    else if (line.starts_with("US")) config.upstream = Number(value);
    else if (line.starts_with("FP")) config.fastPath = StartsWithTrue(value);
  }
  return config;
}

}  // namespace ratimo::check
