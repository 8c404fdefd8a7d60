// The update description the operator's server publishes: a text whose first line carries a
// checksum over everything from its third line on, read as an INI file (sections, keys, values,
// names in any case, the first of two equal keys wins) with release-notes blocks between
// "<tag>" and "<\tag>" lines. The user interface and the wizard read it with this one reader.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ratimo {

// CRC-32 (reflected 0x04C11DB7, final XOR 0xFFFFFFFF) with the register starting at 0, as the
// description's first line states it: "abc" gives 0x359A672F.
std::uint32_t UpdateChecksum(std::string_view text);

class UpdateDescription {
 public:
  // None when the first line holds no hexadecimal checksum or the checksum does not match the
  // text from the third line on (a CR LF pair counts as one LF).
  static std::optional<UpdateDescription> Parse(std::string_view text);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The leading decimal number of the value, else `fallback`.
  long Integer(std::string_view section, std::string_view key, long fallback) const;
  // The keys of `section` as written, in the file's order, each once.
  std::vector<std::string> Keys(std::string_view section) const;
  // The lines after "<tag>" up to and including the one that begins with "<\tag>"; none when
  // either is missing.
  std::optional<std::string> NotesBlock(std::string_view tag) const;

 private:
  std::vector<std::string> lines_;
  std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
  std::map<std::string, std::vector<std::string>> keys_;  // section in lower case -> its keys
};

}  // namespace ratimo
