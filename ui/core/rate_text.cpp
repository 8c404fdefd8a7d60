#include "ui/core/rate_text.h"

namespace ratimo::ui {

std::int32_t Kbits(std::int32_t bytesPerSecond) { return bytesPerSecond / 125; }

std::string TooltipText(std::int32_t rxBytesPerSecond, std::int32_t txBytesPerSecond) {
  return "Download " + std::to_string(Kbits(rxBytesPerSecond)) + " kbit/s Upload " +
         std::to_string(Kbits(txBytesPerSecond)) + " kbit/s";
}

}  // namespace ratimo::ui
