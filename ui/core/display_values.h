// What the toolbar and the compact window show for one poll. Displays redraw only when this
// changes.
#pragma once
#include <cstdint>
#include <string>

namespace ratimo::ui {

struct DisplayValues {
  std::int32_t rxBytes = 0, txBytes = 0;
  std::int32_t rxGauge = 0, txGauge = 0;  // kbit/s, within 0..maximum
  std::int32_t maxRx = 768, maxTx = 128;
  std::string rxBarText = "0", txBarText = "0";
  std::string rxDigits = "   0", txDigits = "   0";
  bool testEnabled = false;

  bool operator==(const DisplayValues&) const = default;
};

// Offline in mode RAS the rates show as 0 and the connection test can run; otherwise the
// test button is off.
DisplayValues MakeDisplayValues(std::int32_t rxBytes, std::int32_t txBytes, bool online, std::int32_t mode,
                                std::int32_t maxRx, std::int32_t maxTx);

}  // namespace ratimo::ui
