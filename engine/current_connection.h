// The running dial-up connection's record and the raw counter readings it is built from.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/connection_info.h"
#include "engine/counter_source.h"

namespace ratimo {

class CCurrentConnection {
 public:
  // Replaces the record by a new one starting at `now`. Its counter bases are `base` (exact
  // totals from before the connection came up) or, without one, read at the next update.
  void Begin(const std::string& name, std::int64_t now,
             std::optional<CCounterSource::Totals> base = std::nullopt);
  // Hands the record over and leaves the holder empty.
  std::unique_ptr<CConnectionInfo> Detach() { return std::move(record_); }
  // Adds what the raw 32-bit totals moved since the last reading. A total of 0 is no reading.
  void Update(std::uint32_t rxTotal, std::uint32_t txTotal, std::int64_t now);
  // The same from totals that never restart and never wrap: every step counts in full.
  void UpdateExact(std::uint64_t rxTotal, std::uint64_t txTotal, std::int64_t now);

  const CConnectionInfo* Record() const { return record_.get(); }

 private:
  template <class Counter>
  void Add(Counter rxTotal, Counter txTotal, std::int64_t now);

  // The last readings, as wide as the totals they came from.
  std::uint64_t lastRx_ = 0;
  std::uint64_t lastTx_ = 0;
  std::unique_ptr<CConnectionInfo> record_;
};

}  // namespace ratimo
