/*
 * Converts between registry values and the texts of the command-line tool. It parses key
 * arguments, type names and /d data into RegValue, and renders values back for query output and
 * for .reg-style export lines. Two constant tables, one of root spellings and one of type names,
 * are scanned linearly by both the parsing and the naming functions. All name matching goes
 * through a byte-wise case-insensitive comparison.
 */
#include "platform/registry/tool/reg_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace ratimo {
namespace {

// Lengths must match first, then each byte is case-folded with std::tolower; the unsigned char
// cast keeps bytes above 0x7F valid arguments for tolower.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct RootSpelling {
  RegRoot root;
  std::string_view shortName;
};
// Each root is found by its short name or by the long name RegRootName gives.
constexpr RootSpelling kRoots[] = {{RegRoot::HKLM, "HKLM"}, {RegRoot::HKCU, "HKCU"}, {RegRoot::HKCR, "HKCR"}};

struct TypeSpelling {
  RegType type;
  std::string_view name;
};
// One table serves both directions, so a type missing here is shown as REG_UNKNOWN and cannot be
// typed.
constexpr TypeSpelling kTypes[] = {
    {RegType::SZ, "REG_SZ"},       {RegType::EXPAND_SZ, "REG_EXPAND_SZ"}, {RegType::MULTI_SZ, "REG_MULTI_SZ"},
    {RegType::DWORD, "REG_DWORD"}, {RegType::QWORD, "REG_QWORD"},         {RegType::BINARY, "REG_BINARY"},
};

// A 0x or 0X prefix switches to base 16 only when digits follow it: "0x" alone stays base 10,
// parses as 0 with "x" left over, and is refused. from_chars takes no sign for unsigned numbers,
// so "-1" fails, and trailing text or a value above `max` fails too; "4294967296" with max
// 0xFFFFFFFF gives nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > max) return std::nullopt;
  return number;
}

std::string Hex(const std::vector<std::uint8_t>& bytes, bool commas) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Two digits per byte: lowercase and comma-separated for export, uppercase and run together
    // for query.
    std::snprintf(digits, sizeof digits, commas ? "%02x" : "%02X", bytes[i]);
    if (commas && i > 0) text += ',';
    text += digits;
  }
  return text;
}

// "text" with \\ and \" escaped; nullopt when a control character would not survive a line.
std::optional<std::string> QuotedLine(const std::vector<std::uint8_t>& bytes) {
  std::string text = "\"";
  for (std::uint8_t byte : bytes) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (byte == '\\' || byte == '"') text += '\\';
    text += static_cast<char>(byte);
  }
  return text + '"';
}

}  // namespace

std::optional<KeyArgument> ParseKeyArgument(std::string_view text) {
  // The root is everything before the first backslash: "hkcu\Software\X" gives rootText "hkcu" and
  // key "Software\X", while "HKCU" and "HKCU\" both give the empty key. The rest is passed on as
  // it is, for the registry to validate.
  std::string_view rootText = text.substr(0, text.find('\\'));
  for (const RootSpelling& spelling : kRoots) {
    if (!SameText(rootText, spelling.shortName) && !SameText(rootText, RegRootName(spelling.root))) continue;
    std::string_view key = text.substr(rootText.size());
    if (!key.empty()) key.remove_prefix(1);  // the backslash after the root
    return KeyArgument{spelling.root, std::string(key)};
  }
  return std::nullopt;
}

std::string FullKeyName(RegRoot root, std::string_view key) {
  return std::string(RegRootName(root)) + (key.empty() ? "" : "\\") + std::string(key);
}

std::string_view TypeName(RegType type) {
  for (const TypeSpelling& spelling : kTypes) {
    if (spelling.type == type) return spelling.name;
  }
  return "REG_UNKNOWN";
}

std::optional<RegType> ParseTypeName(std::string_view text) {
  for (const TypeSpelling& spelling : kTypes) {
    if (SameText(text, spelling.name)) return spelling.type;
  }
  return std::nullopt;
}

std::optional<RegValue> ParseData(RegType type, std::string_view data, std::string_view separator) {
  switch (type) {
    case RegType::SZ:
    // Strings are taken verbatim; no escapes are interpreted.
    case RegType::EXPAND_SZ: return RegValue::Sz(data, type);
    case RegType::DWORD: {
      auto number = ParseNumber(data, 0xFFFFFFFFu);
      if (!number) return std::nullopt;
      return RegValue::Dword(static_cast<std::uint32_t>(*number));
    }
    case RegType::QWORD: {
      auto number = ParseNumber(data, ~std::uint64_t{0});
      if (!number) return std::nullopt;
      return RegValue::Qword(*number);
    }
    case RegType::BINARY: {
      // Two hex digits per byte, so an odd length is refused; "0a1F" gives bytes 0x0a and 0x1f,
      // and an empty string gives an empty value.
      if (data.size() % 2 != 0) return std::nullopt;
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < data.size(); i += 2) {
        std::uint8_t byte = 0;
        auto [end, error] = std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
        // Checking `end` refuses a pair with only one hex digit, such as "0g", which from_chars
        // would read as 0.
        if (error != std::errc() || end != data.data() + i + 2) return std::nullopt;
        bytes.push_back(byte);
      }
      return RegValue::Binary(std::move(bytes));
    }
    case RegType::MULTI_SZ: {
      std::vector<std::string> strings;
      // An empty separator would be found at offset 0 forever, so it is refused.
      if (separator.empty()) return std::nullopt;
      while (!data.empty()) {
        std::size_t end = data.find(separator);
        strings.emplace_back(data.substr(0, end));
        // With separator "\0", "a\0b" gives a and b, and "a\0" gives only a because the loop ends
        // on an empty rest. "\0a" gives an empty string then a, and empty data gives no strings.
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + separator.size());
      }
      return RegValue::MultiSz(strings);  // an empty string among them is refused by SetValue
    }
  }
  return std::nullopt;
}

std::string ShowData(const RegValue& value) {
  char number[24];
  switch (value.type) {
    case RegType::SZ:
    case RegType::EXPAND_SZ: return std::string(value.data.begin(), value.data.end());
    case RegType::DWORD:
      // When AsDword yields nothing, the value falls through to the hex dump after the switch;
      // QWORD and MULTI_SZ do the same.
      if (auto dword = value.AsDword()) {
        std::snprintf(number, sizeof number, "0x%x", *dword);
        return number;
      }
      break;
    case RegType::QWORD:
      if (auto qword = value.AsQword()) {
        std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(*qword));
        return number;
      }
      break;
    case RegType::MULTI_SZ:
      if (auto strings = value.AsMultiSz()) {
        std::string text;
        // The strings are joined with the two characters backslash and zero, the same form the
        // tool's default /s separator reads.
        for (std::size_t i = 0; i < strings->size(); ++i) text += (i ? "\\0" : "") + (*strings)[i];
        return text;
      }
      break;
    case RegType::BINARY: break;
  }
  return Hex(value.data, false);
}

std::string ExportLine(std::string_view name, const RegValue& value) {
  std::string line;
  // An empty name is the default value, written @; other names are quoted with backslash and quote
  // escaped.
  if (name.empty()) {
    line = "@=";
  } else {
    line = '"';
    for (char c : name) {
      if (c == '\\' || c == '"') line += '\\';
      line += c;
    }
    line += "\"=";
  }
  switch (value.type) {
    case RegType::SZ:
      if (auto quoted = QuotedLine(value.data)) return line + *quoted;
      // A string with a control character is written as hex(1): bytes instead of a quoted line.
      return line + "hex(1):" + Hex(value.data, true);
    case RegType::DWORD:
      if (auto dword = value.AsDword()) {
        char digits[16];
        // Eight lowercase hex digits: 255 gives dword:000000ff.
        std::snprintf(digits, sizeof digits, "dword:%08x", *dword);
        return line + digits;
      }
      return line + "hex(4):" + Hex(value.data, true);
    case RegType::QWORD: return line + "hex(b):" + Hex(value.data, true);
    case RegType::EXPAND_SZ: return line + "hex(2):" + Hex(value.data, true);
    case RegType::MULTI_SZ: return line + "hex(7):" + Hex(value.data, true);
    case RegType::BINARY: return line + "hex:" + Hex(value.data, true);
  }
  // A type outside the switch writes its number in hex, as hex(N):, followed by its bytes.
  char type[24];
  std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
  return line + type + Hex(value.data, true);
}

}  // namespace ratimo
