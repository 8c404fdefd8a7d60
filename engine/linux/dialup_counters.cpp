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
  const auto add = [&](const Link* known, const LinkCounters& now) {
    newRx += Delta(known, now, true);
    newTx += Delta(known, now, false);
  };
  // Deleted links first (they come first): their last word, then they are forgotten.
  for (const auto& reading : *readings) {
    if (!reading.gone) continue;
    const auto known = last_.find(reading.ifIndex);
    // A link that came and went between two readings carried all it shows, if it was ever up
    // (a dial that failed before the link came up was no connection).
    if (reading.counters && (known != last_.end() || reading.up))
      add(known != last_.end() ? &known->second : nullptr, *reading.counters);
    if (known != last_.end()) last_.erase(known);
  }
  std::map<int, Link> seen;
  for (const auto& reading : *readings) {
    if (reading.gone) continue;
    const auto known = last_.find(reading.ifIndex);
    const Link* before = known != last_.end() ? &known->second : nullptr;
    if (!reading.counters) {
      // Not readable this time: keep what it showed, so it is not counted from 0 again.
      if (before) seen[reading.ifIndex] = *before;
      continue;
    }
    add(before, *reading.counters);
    Link& link = seen[reading.ifIndex];
    link.counters = *reading.counters;
    link.everUp = reading.up || (before && before->everUp && !before->ended);
    link.ended = !reading.up && (before && (before->ended || before->everUp));
  }
  // A link missing from the listing was deleted just now: its deletion, with its last
  // counters, comes with the next reading. Kept for that one reading only.
  for (auto& [index, link] : last_) {
    if (seen.contains(index) || link.missed) continue;
    link.missed = true;
    seen[index] = link;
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

std::uint64_t CDialupCounters::Delta(const Link* known, const LinkCounters& now, bool rx) const {
  const std::uint64_t current = rx ? now.rxBytes : now.txBytes;
  // A link new since the last reading began at 0: all it shows is new.
  if (!known) return current;
  // Once its connection has ended, a link's counters move only by frames it drops; when it
  // comes up again (pppd's demand mode keeps it), a new connection counts from there.
  if (known->ended) return 0;
  return CounterDelta(rx ? known->counters.rxBytes : known->counters.txBytes, current);
}

std::optional<CCounterSource::Totals> CDialupCounters::ExactTotals() {
  if (!lastMs_) return std::nullopt;
  return Totals{rxTotal_, txTotal_};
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
