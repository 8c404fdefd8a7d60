// The dial-up counters: rates and totals of all dial-up connections together.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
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

  struct Totals {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
  };
  // Bytes received and transmitted since the source began, from the last Collect, for a source
  // whose totals never restart; nullopt for one that has only the 32-bit counters. A line
  // faster than 16 MiB per tick passes the 32-bit limit too far in one step for the totals'
  // wrap rule to see it, so the record takes these whenever there are any.
  virtual std::optional<Totals> ExactTotals() { return std::nullopt; }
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
