// When the failed-dial dialog shows: not while it is open or the wizard runs, and not again
// within ten seconds of its last showing; it closes itself after thirty seconds.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace ratimo::ui {

inline constexpr std::chrono::milliseconds kFailedDialQuiet{10000};
inline constexpr std::chrono::milliseconds kFailedDialLifetime{30000};

class FailedDialRule {
 public:
  // True when the dialog is to be shown now (`nowMs` on a monotonic clock); the time of
  // showing is then taken.
  bool Show(std::int64_t nowMs, bool dialogOpen, bool wizardRunning) {
    if (dialogOpen || wizardRunning) return false;
    if (lastShownMs_ && nowMs - *lastShownMs_ < kFailedDialQuiet.count()) return false;
    lastShownMs_ = nowMs;
    return true;
  }

 private:
  std::optional<std::int64_t> lastShownMs_;
};

}  // namespace ratimo::ui
