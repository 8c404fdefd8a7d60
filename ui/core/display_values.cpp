/*
 * Builds the DisplayValues for one poll from the byte rates, formatting them with the rate_text
 * helpers.
 */
#include "ui/core/display_values.h"

#include <algorithm>

#include "common/network_mode.h"
#include "ui/core/rate_text.h"

namespace ratimo::ui {

DisplayValues MakeDisplayValues(std::int32_t rx, std::int32_t tx, bool online, std::int32_t mode, std::int32_t maxRx,
                                std::int32_t maxTx) {
  DisplayValues v;
  v.testEnabled = !online && mode == RAS;
  if (v.testEnabled) rx = tx = 0;
  v.rxBytes = rx;
  v.txBytes = tx;
  v.maxRx = maxRx;
  v.maxTx = maxTx;
  // Gauges are kbit/s clamped to 0..maximum. A negative maximum counts as 0, so e.g. maxRx -5 pins
  // the gauge at 0.
  v.rxGauge = std::clamp(Kbits(rx), 0, std::max(maxRx, 0));
  v.txGauge = std::clamp(Kbits(tx), 0, std::max(maxTx, 0));
  v.rxBarText = BarNumberText(rx);
  v.txBarText = BarNumberText(tx);
  v.rxDigits = DigitCells(CompactNumber(rx));
  v.txDigits = DigitCells(CompactNumber(tx));
  return v;
}

}  // namespace ratimo::ui
