/*
 * Keeps a sliding window of rate samples and reports the largest rate the window holds.
 */
#include "ui/core/rate_history.h"

#include <algorithm>

namespace ratimo::ui {

void RateHistory::Add(RateSample sample) {
  // A capacity of 0 keeps nothing at all. A full window drops its oldest sample before the new one
  // goes in.
  if (capacity_ == 0) return;
  if (samples_.size() == capacity_) samples_.pop_front();
  samples_.push_back(sample);
}

std::int32_t RateHistory::Peak(std::int32_t floor) const {
  // With no samples, the result is `floor` itself.
  std::int32_t peak = floor;
  for (const auto& s : samples_) peak = std::max({peak, s.rxKbits, s.txKbits});
  return peak;
}

}  // namespace ratimo::ui
