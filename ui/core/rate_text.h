// How the rates read for the user: the service gives bytes per second, people read kbit/s.
#pragma once
#include <cstdint>
#include <string>

namespace ratimo::ui {

// bytes per second / 125, truncated.
std::int32_t Kbits(std::int32_t bytesPerSecond);
// The tray icon's tooltip: "Download %d kbit/s Upload %d kbit/s".
std::string TooltipText(std::int32_t rxBytesPerSecond, std::int32_t txBytesPerSecond);

}  // namespace ratimo::ui
