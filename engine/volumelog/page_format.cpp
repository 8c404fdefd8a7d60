/*
 * Builds the cell texts and cell markup of the log pages: durations as hours, minutes and seconds,
 * byte counts as MByte with locale separators, and escaped text cells. FormatVolume prints the
 * quotient, rounds the printed digits, groups them and adds the sign in the order NumberLayout
 * asks for.
 */
#include "engine/volumelog/page_format.h"

#include <charconv>

namespace ratimo {
namespace {

constexpr double kBytesPerMByte = 1048576.0;
constexpr int kPrintedDecimals = 6;
constexpr int kShownDecimals = 2;

void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

// Rounds a plain decimal text ("1234.567890") to `decimals` places, half away from zero.
// Returns the integer digits and the fraction digits.
std::pair<std::string, std::string> RoundDecimalText(std::string_view text, int decimals) {
  const std::size_t point = text.find('.');
  std::string whole(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  // Padding guarantees that the digit after the kept places exists, so "1" is read as "1.000" and
  // "1.995000" rounds up on its '5'.
  fraction.resize(std::max<std::size_t>(fraction.size(), decimals + 1), '0');
  const bool roundUp = fraction[decimals] >= '5';
  fraction.resize(decimals);
  // The carry runs through the integer and fraction digits as one string, e.g. "9.995" → "999" →
  // "1000" → "10" and "00".
  if (roundUp) {
    std::string digits = whole + fraction;
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i];
    whole = digits.substr(0, digits.size() - decimals);
    fraction = digits.substr(digits.size() - decimals);
  }
  return {whole, fraction};
}

std::string Group(const std::string& whole, const NumberLayout& layout) {
  if (layout.groupSize <= 0 || whole.size() <= static_cast<std::size_t>(layout.groupSize))
    return whole;
  std::string out;
  // The first group holds the leftover digits. Example: "1234567" with size 3 gives "1", then
  // ".234" and ".567"; with "123456" the first group is empty, so no separator goes before
  // position 0.
  const std::size_t first = whole.size() % layout.groupSize;
  out.append(whole, 0, first);
  for (std::size_t at = first; at < whole.size(); at += layout.groupSize) {
    if (at > 0) out += layout.thousandsSeparator;
    out.append(whole, at, layout.groupSize);
  }
  return out;
}

std::string WithSign(const std::string& number, const NumberLayout& layout) {
  // Any value other than 0, 2, 3 and 4 takes the leading minus.
  switch (layout.negativeOrder) {
    case 0: return "(" + number + ")";
    case 2: return "- " + number;
    case 3: return number + "-";
    case 4: return number + " -";
    default: return "-" + number;
  }
}

}  // namespace

std::string FormatDuration(std::int64_t seconds) {
  // Example: 3725 s gives "01:02:05 ".
  const std::uint64_t total = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
  std::string out;
  const std::uint64_t hours = total / 3600;
  if (hours < 10) out += '0';
  out += std::to_string(hours);
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(total / 60 % 60));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(total % 60));
  out += ' ';
  return out;
}

std::string FormatVolume(std::uint64_t bytes, const NumberLayout& layout) {
  // The byte count is taken as signed, as the volumes always were.
  const double mbytes = static_cast<double>(static_cast<std::int64_t>(bytes)) / kBytesPerMByte;
  // The magnitude is at most 2^63 / 2^20, about 8.8e12, so the fixed text with six decimals stays
  // far below the buffer size.
  char printed[400];
  const auto end = std::to_chars(printed, printed + sizeof printed, mbytes,
                                 std::chars_format::fixed, kPrintedDecimals)
                       .ptr;
  std::string_view text(printed, static_cast<std::size_t>(end - printed));
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);

  auto [whole, fraction] = RoundDecimalText(text, kShownDecimals);
  if (whole == "0" && !layout.leadingZero) whole.clear();
  std::string number = Group(whole, layout) + layout.decimalSeparator + fraction;
  // A tiny negative amount that rounds to "0,00" shows without a sign.
  const bool zero = fraction.find_first_not_of('0') == std::string::npos &&
                    whole.find_first_not_of('0') == std::string::npos;
  return negative && !zero ? WithSign(number, layout) : number;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendCell(std::string& row, Align align, std::string_view text) {
  if (text.empty()) {
    row += "<td>&nbsp</td>";
    return;
  }
  row += "<td";
  if (align == Align::kLeft) row += " align=\"left\"";
  if (align == Align::kRight) row += " align=\"right\"";
  row += "><font face=\"Verdana\" size=\"2\">";
  // Escaping is skipped when none of the four characters occurs, which avoids a copy for most
  // cells.
  if (text.find_first_of("&<>\"") == std::string_view::npos)
    row += text;
  else
    row += EscapeHtml(text);
  row += "</font></td>";
}

}  // namespace ratimo
