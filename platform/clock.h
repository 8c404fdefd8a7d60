// Time as the engine and the probe see it: a monotonic millisecond count for intervals and
// timers, and the wall clock in seconds since 1970 (UTC) for records.
#pragma once
#include <cstdint>

namespace ratimo {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::int64_t MonotonicMs() const = 0;
  virtual std::int64_t WallSeconds() const = 0;
};

// The machine's clocks.
class SystemClock final : public IClock {
 public:
  std::int64_t MonotonicMs() const override;
  std::int64_t WallSeconds() const override;
};

}  // namespace ratimo
