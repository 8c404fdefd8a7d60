// The last minutes of both rates for the compact window's graph: one sample per poll, the
// oldest dropped once the window is full.
#pragma once
#include <cstdint>
#include <deque>

namespace ratimo::ui {

struct RateSample {
  std::int32_t rxKbits = 0, txKbits = 0;
  bool operator==(const RateSample&) const = default;
};

class RateHistory {
 public:
  explicit RateHistory(std::size_t capacity) : capacity_(capacity) {}
  void Add(RateSample sample);
  const std::deque<RateSample>& samples() const { return samples_; }
  // The largest rate held, at least `floor`: the graph's top.
  std::int32_t Peak(std::int32_t floor) const;

 private:
  std::size_t capacity_;
  std::deque<RateSample> samples_;
};

}  // namespace ratimo::ui
