/*
 * Reads the machine's steady clock as milliseconds for intervals, and the system clock as whole
 * seconds since its epoch for records.
 */
#include "platform/clock.h"

#include <chrono>

namespace ratimo {

std::int64_t SystemClock::MonotonicMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::WallSeconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace ratimo
