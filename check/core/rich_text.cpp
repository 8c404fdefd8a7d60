#include "check/core/rich_text.h"

#include <cctype>
#include <vector>

#include "platform/cp1252.h"

namespace ratimo::check {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool Skipped(std::string_view word) {
  return word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "*";
}

}  // namespace

std::string RichTextPlain(std::string_view rtf) {
  std::string out;
  std::vector<bool> skipping{false};  // per group: its text is left out
  bool groupStart = false;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      skipping.push_back(skipping.back());
      groupStart = true;
      continue;
    }
    if (c == '}') {
      if (skipping.size() > 1) skipping.pop_back();
      // The document's own group has closed: what follows (a notes block's closing tag) is not its text.
      if (skipping.size() == 1) break;
      groupStart = false;
      continue;
    }
    if (c == '\\') {
      if (i + 1 == rtf.size()) break;  // a cut-off control word
      const char next = rtf[i + 1];
      if (next == '\'' && i + 3 < rtf.size() && HexDigit(rtf[i + 2]) >= 0 && HexDigit(rtf[i + 3]) >= 0) {
        const unsigned byte = static_cast<unsigned>(HexDigit(rtf[i + 2]) * 16 + HexDigit(rtf[i + 3]));
        if (!skipping.back()) out += Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
        i += 3;
        groupStart = false;
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(next))) {
        // An escaped symbol: \\ \{ \} stand for themselves, \* marks a group to leave out.
        if (next == '*' && groupStart) skipping.back() = true;
        else if (!skipping.back() && (next == '\\' || next == '{' || next == '}')) out += next;
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
      const std::string_view word = rtf.substr(i + 1, end - i - 1);
      while (end < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[end])) || rtf[end] == '-')) ++end;
      if (end < rtf.size() && rtf[end] == ' ') ++end;  // the delimiter belongs to the word
      if (groupStart && Skipped(word)) skipping.back() = true;
      if (!skipping.back() && (word == "par" || word == "line")) out += '\n';
      if (!skipping.back() && word == "tab") out += '\t';
      groupStart = false;
      i = end - 1;
      continue;
    }
    groupStart = false;
    if (c == '\r' || c == '\n' || skipping.back()) continue;
    out += c;
  }
  return out;
}

}  // namespace ratimo::check
