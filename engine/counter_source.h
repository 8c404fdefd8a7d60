// The dial-up counters: rates and totals of all dial-up connections together.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace ratimo {

enum CounterId : int {
  CounterRxRate = 200,   // bytes received per second
  CounterTxRate = 201,   // bytes transmitted per second
  CounterRxTotal = 202,  // bytes received since the connection began (32-bit, wraps)
  CounterTxTotal = 203,  // bytes transmitted since the connection began (32-bit, wraps)
};

class CCounterSource {
 public:
  virtual ~CCounterSource() = default;
  // Takes one reading of every counter; false when nothing could be read.
  virtual bool Collect() = 0;
  // The value from the last Collect; 0 for an unknown identifier.
  virtual std::int32_t Value(int counterId) = 0;
};

// The outcome of setting the counters up: result 0 (ready), 1 (no dial-up support),
// 2 (the dial-up devices cannot be listed) or 3 (the counters failed, see errorText).
// A source may be present even when the result is 3: it then delivers what it has.
struct DialupSetup {
  int result = 0;
  std::string errorText;
  std::unique_ptr<CCounterSource> source;
};

}  // namespace ratimo
