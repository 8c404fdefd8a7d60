#include "engine/linux/dialup_counters.h"

#include "engine/counter_delta.h"
#include "engine/if_stats_source.h"

namespace ratimo {

bool CDialupCounters::Collect() {
  int error = 0;
  const auto readings = links_.ReadLinks(error);
  if (!readings) return false;
  const std::int64_t nowMs = clock_.MonotonicMs();
  const bool first = !lastMs_;
  std::uint64_t newRx = 0, newTx = 0;
  std::map<int, LinkCounters> seen;
  for (const auto& reading : *readings) {
    const auto known = last_.find(reading.ifIndex);
    if (!reading.counters) {
      // Not readable this time: keep what it showed, so it is not counted from 0 again.
      if (known != last_.end()) seen[reading.ifIndex] = known->second;
      continue;
    }
    const LinkCounters& now = *reading.counters;
    // A link new since the last reading began at 0: all it shows is new.
    const LinkCounters before = known != last_.end() ? known->second : LinkCounters{};
    newRx += CounterDelta(before.rxBytes, now.rxBytes);
    newTx += CounterDelta(before.txBytes, now.txBytes);
    seen[reading.ifIndex] = now;
  }
  last_ = std::move(seen);
  rxTotal_ += newRx;
  txTotal_ += newTx;
  // The first reading has nothing to differentiate against.
  rxRate_ = first ? 0 : BytesPerSecond(newRx, nowMs - *lastMs_);
  txRate_ = first ? 0 : BytesPerSecond(newTx, nowMs - *lastMs_);
  lastMs_ = nowMs;
  return true;
}

std::int32_t CDialupCounters::Value(int counterId) {
  switch (counterId) {
    case CounterRxRate: return rxRate_;
    case CounterTxRate: return txRate_;
    case CounterRxTotal: return static_cast<std::int32_t>(static_cast<std::uint32_t>(rxTotal_));
    case CounterTxTotal: return static_cast<std::int32_t>(static_cast<std::uint32_t>(txTotal_));
    default: return 0;
  }
}

DialupSetup SetUpLinuxDialupCounters(IPppLinks& links, const IClock& clock) {
  DialupSetup setup;
  if (!links.Supported()) {
    setup.result = 1;
    return setup;
  }
  int error = 0;
  const auto readings = links.ReadLinks(error);
  if (!readings) {
    setup.result = 2;
    return setup;
  }
  setup.source = std::make_unique<CDialupCounters>(links, clock);
  for (const auto& reading : *readings) {
    if (!reading.counters) {
      setup.result = 3;
      setup.errorText = "Der Leistungsindikator 'RAS/Bytes empfangen/s' ist nicht vorhanden.";
      return setup;
    }
  }
  return setup;
}

}  // namespace ratimo
