/*
 * Builds JSON text by appending to a string. JsonString quotes and escapes text byte by byte,
 * while JsonObject and JsonArray add comma-separated members to a body that Text wraps in braces
 * or brackets. Nothing checks for duplicate keys, and Raw and Add insert their text exactly as
 * given.
 */
#include "common/json_writer.h"

#include <cstdio>

namespace ratimo {

namespace {

// Length of the valid UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  // Only the pattern of the lead byte picks the length. A byte of 0xF8 or above, or a continuation
  // byte met first, gives 0; for example C3 A9 gives 2.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (length == 0 || at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(s[at + i]) >> 6) != 0x2) return 0;
  return length;
}

// Writes a backslash, u and four lowercase hex digits; six characters and the terminator fit in
// the buffer.
void AppendEscaped(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      AppendEscaped(out, c);
      ++at;
      continue;
    }
    if (length == 1) {
      if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
      else if (c < 0x20 || c == 0x7f) AppendEscaped(out, c);
      else out += static_cast<char>(c);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

JsonObject& JsonObject::Key(std::string_view key) {
  // A comma goes before every key but the first, so the calls add members in the order they are
  // made.
  if (!body_.empty()) body_ += ",";
  body_ += JsonString(key) + ":";
  return *this;
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
  Key(key).body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, long long value) {
  Key(key).body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  Key(key).body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
  Key(key).body_ += "null";
  return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  Key(key).body_ += json;
  return *this;
}

JsonArray& JsonArray::Add(std::string_view json) {
  if (!body_.empty()) body_ += ",";
  body_ += json;
  return *this;
}

}  // namespace ratimo
