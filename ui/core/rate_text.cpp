/*
 * Formats byte-per-second rates as kbit/s text for the tooltip, the bar's numbers and the compact
 * window's four digit cells.
 */
#include "ui/core/rate_text.h"

#include <cstdio>

namespace ratimo::ui {

// Dividing by 125 is the same as multiplying by 8 and dividing by 1000, with truncation. So 1000
// B/s gives 8.
std::int32_t Kbits(std::int32_t bytesPerSecond) { return bytesPerSecond / 125; }

std::string TooltipText(std::int32_t rxBytesPerSecond, std::int32_t txBytesPerSecond) {
  return "Download " + std::to_string(Kbits(rxBytesPerSecond)) + " kbit/s Upload " +
         std::to_string(Kbits(txBytesPerSecond)) + " kbit/s";
}

std::string BarNumberText(std::int32_t bytesPerSecond) {
  const double kbits = static_cast<double>(bytesPerSecond) * 8 * 0.001;
  char text[32];
  // Rates above 0 and below 100 kbit/s get one decimal, so 1000 B/s shows "8.0". Zero shows "0",
  // and 12500 B/s shows "100".
  if (kbits > 0 && kbits < 100)
    std::snprintf(text, sizeof text, "%.1f", kbits);
  else
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(kbits));
  return text;
}

std::int64_t CompactNumber(std::int32_t bytesPerSecond) {
  // The widening to 64 bits comes before the multiplication by 8, so large rates do not overflow.
  return static_cast<std::int64_t>(bytesPerSecond) * 8 / 1000;
}

std::string DigitCells(std::int64_t number) {
  // The sign is dropped. Only the last four digits are kept, right-aligned with spaces: 12345
  // becomes "2345", and 7 becomes "   7".
  std::string digits = std::to_string(number < 0 ? -number : number);
  if (digits.size() > 4) digits = digits.substr(digits.size() - 4);
  return std::string(4 - digits.size(), ' ') + digits;
}

}  // namespace ratimo::ui
