// The one place that turns two readings of a byte counter into the bytes in between.
#pragma once
#include <cstdint>
#include <limits>

namespace ratimo {

// A reading below the previous one is a wrap only when the previous one was within 1/256 of
// the counter's limit (for 32 bits: above 0xFF000000); otherwise the counter restarted from 0
// and everything it shows now is new. Never negative, never a wrap across 2^64.
template <class Counter>
constexpr std::uint64_t CounterDelta(Counter previous, Counter current) {
  static_assert(std::numeric_limits<Counter>::is_integer && !std::numeric_limits<Counter>::is_signed);
  constexpr Counter kMax = std::numeric_limits<Counter>::max();
  if (current >= previous) return current - previous;
  if (previous > kMax - kMax / 256) return static_cast<std::uint64_t>(kMax - previous) + current + 1;
  return current;
}

}  // namespace ratimo
