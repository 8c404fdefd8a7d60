// One error event per failed dial: the time of the last event raised, shared by connection
// changes and errors, on the 64-bit monotonic clock (a 32-bit tick count wraps after 49 days).
#pragma once
#include <cstdint>
#include <optional>

namespace ratimo {

class EventThrottle {
 public:
  static constexpr std::int64_t kQuietMs = 10000;

  // Whether an error event may be raised now: none in the last 10 s.
  bool ErrorAllowed(std::int64_t nowMs) const {
    return !lastMs_ || nowMs - *lastMs_ > kQuietMs;
  }
  void Raised(std::int64_t nowMs) { lastMs_ = nowMs; }

 private:
  std::optional<std::int64_t> lastMs_;
};

}  // namespace ratimo
