/*
 * Reads an update description that uses INI-style sections. Its first line states a CRC-32 of
 * everything from the third line on, and only when the two agree are the lines kept and the
 * key=value pairs filed by lowercase section and key. Value, Integer and Keys query those pairs,
 * and NotesBlock returns raw lines between an opening and a closing tag. Parse is the only way to
 * get a filled description.
 */
#include "common/update_description.h"

#include <zlib.h>

#include <cctype>
#include <charconv>

namespace ratimo {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// A line never holds a newline, so this join cannot mix up two pairs; for example ("Main", "Ver")
// gives "main\nver".
std::string Key(std::string_view section, std::string_view key) { return Lower(section) + "\n" + Lower(key); }

// The text as lines, a CR LF pair read as one line end.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Text that ends with a line end gives no empty last line, because the loop stops once start
    // reaches the size.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The checksum stated in the first line: one character, blanks, hexadecimal digits.
std::optional<std::uint32_t> StatedChecksum(std::string_view first) {
  if (first.empty()) return std::nullopt;
  // Whatever the first character is, it is skipped. Hex parsing stops at the first non-hex
  // character: "; 1A2B x" gives 0x1A2B, and "#0x1F" gives 0.
  const std::string_view rest = Trimmed(first.substr(1));
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return value;
}

// Everything from the third line on, line ends as single LFs.
std::string Covered(std::string_view text) {
  std::size_t start = 0;
  // With fewer than two line ends nothing is covered, and the checksum is taken over empty text.
  for (int line = 0; line < 2; ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  std::string covered;
  covered.reserve(text.size() - start);
  for (std::size_t i = start; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) covered += text[i];
  return covered;
}

}  // namespace

std::uint32_t UpdateChecksum(std::string_view text) {
  // zlib inverts the register before and after: a start of all ones is a register of 0.
  return static_cast<std::uint32_t>(
      crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::optional<UpdateDescription> UpdateDescription::Parse(std::string_view text) {
  const std::size_t firstEnd = text.find('\n');
  const auto stated = StatedChecksum(text.substr(0, firstEnd == std::string_view::npos ? text.size() : firstEnd));
  // A missing or unequal checksum rejects the whole text before any line is read.
  if (!stated || *stated != UpdateChecksum(Covered(text))) return std::nullopt;
  UpdateDescription description;
  description.lines_ = Lines(text);
  std::string section;
  for (const std::string& raw : description.lines_) {
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // "[ Main ]" gives "Main". A "[" line with no "]" clears the section, so the keys that
      // follow are dropped until the next valid header.
      section = close == std::string_view::npos ? std::string() : std::string(Trimmed(line.substr(1, close - 1)));
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines before any section and lines without "=" are ignored.
    if (equals == std::string_view::npos || section.empty()) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    // The first occurrence wins, compared without regard to case. A later duplicate neither
    // replaces the value nor appears in Keys, and Keys keeps the original spelling in file order.
    if (description.values_.emplace(Key(section, key), std::string(Trimmed(line.substr(equals + 1)))).second)
      description.keys_[Lower(section)].emplace_back(key);
  }
  return description;
}

std::optional<std::string> UpdateDescription::Value(std::string_view section, std::string_view key) const {
  const auto found = values_.find(Key(section, key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

long UpdateDescription::Integer(std::string_view section, std::string_view key, long fallback) const {
  const auto value = Value(section, key);
  if (!value) return fallback;
  long number = 0;
  const char* begin = value->data();
  // from_chars rejects a leading "+", so it is skipped here. "+5" gives 5 and "12abc" gives 12,
  // while "abc" or an empty value gives the fallback.
  if (!value->empty() && value->front() == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, value->data() + value->size(), number);
  return error == std::errc() && end != begin ? number : fallback;
}

std::vector<std::string> UpdateDescription::Keys(std::string_view section) const {
  const auto found = keys_.find(Lower(section));
  // Returns a copy; a section without keys gives an empty list.
  return found == keys_.end() ? std::vector<std::string>() : found->second;
}

std::optional<std::string> UpdateDescription::NotesBlock(std::string_view tag) const {
  // The closing tag uses a backslash: tag "de" opens with "<de>" and closes with "<\de>". Both
  // must start an untrimmed line.
  const std::string open = "<" + std::string(tag) + ">", close = "<\\" + std::string(tag) + ">";
  std::size_t i = 0;
  while (i < lines_.size() && lines_[i].rfind(open, 0) != 0) ++i;
  std::string block;
  // The block starts after the opening line and includes the closing line, each line ending in
  // "\n". With no opening or no closing tag the result is nullopt.
  for (++i; i < lines_.size(); ++i) {
    block += lines_[i] + "\n";
    if (lines_[i].rfind(close, 0) == 0) return block;
  }
  return std::nullopt;
}

}  // namespace ratimo
