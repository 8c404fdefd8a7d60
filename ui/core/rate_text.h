// How the rates read for the user: the service gives bytes per second, people read kbit/s.
// Everything that multiplies a rate works in 64 bits: eight times a rate above 268 MB/s does
// not fit into 32.
#pragma once
#include <cstdint>
#include <string>

namespace ratimo::ui {

// bytes per second / 125, truncated.
std::int32_t Kbits(std::int32_t bytesPerSecond);
// The tray icon's tooltip: "Download %d kbit/s Upload %d kbit/s".
std::string TooltipText(std::int32_t rxBytesPerSecond, std::int32_t txBytesPerSecond);
// The toolbar's number: value × 8 × 0.001 as "%.1f" above 0 and below 100, else "%d".
std::string BarNumberText(std::int32_t bytesPerSecond);
// The compact window's number: value × 8 / 1000.
std::int64_t CompactNumber(std::int32_t bytesPerSecond);
// The four digit cells of the compact window, right-aligned; ' ' marks an empty cell. Of a
// longer number the last four digits show.
std::string DigitCells(std::int64_t number);

}  // namespace ratimo::ui
