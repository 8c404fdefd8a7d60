/*
 * Polls the service once a second through a QTimer and prints the tooltip line of both bitrates to
 * out_. Start polls at once, then starts the timer. A failure prints an error line only when its
 * HRESULT differs from the last one reported, so a lasting outage prints once.
 */
#include "ui/console_display.h"

#include "ui/core/error_text.h"
#include "ui/core/rate_text.h"

namespace ratimo::ui {

// The rates are polled once a second, as the displays do.
constexpr int kPollMs = 1000;

ConsoleDisplay::ConsoleDisplay(std::FILE* out, QObject* parent) : QObject(parent), out_(out) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &ConsoleDisplay::Poll);
}

void ConsoleDisplay::Start() {
  Poll();
  timer_.start();
}

void ConsoleDisplay::Poll() {
  std::int32_t rx = 0, tx = 0;
  HRESULT hr = S_OK;
  // The transmit rate is read only if the receive read succeeded; hr then holds the failing call's
  // code.
  if (client_.ReadInt(QStringLiteral("get_RxBitrate"), rx, hr) &&
      client_.ReadInt(QStringLiteral("get_TxBitrate"), tx, hr)) {
    // Clearing it lets the next failure print again, even with the same code.
    lastFailure_ = S_OK;
    std::fprintf(out_, "%s\n", TooltipText(rx, tx).c_str());
  } else if (hr != lastFailure_) {
    lastFailure_ = hr;
    std::fprintf(out_, "%s\n",
                 WithError("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.", hr).c_str());
  }
  std::fflush(out_);
}

}  // namespace ratimo::ui
