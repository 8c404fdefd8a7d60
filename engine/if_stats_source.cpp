/*
 * Turns an interface's byte counters into rates and a running record. Each Update reads the
 * counters once, adds the step since the last reading to the record, and derives the rates from
 * that step over the monotonic time since the last rated update. Open only checks that the
 * interface can be read; the record begins at the first Update after it.
 */
#include "engine/if_stats_source.h"

#include <limits>

#include "engine/counter_delta.h"

namespace ratimo {

std::int32_t BytesPerSecond(std::uint64_t bytes, std::int64_t elapsedMs) {
  // A zero or negative interval gives no rate instead of a division by zero.
  if (elapsedMs <= 0) return 0;
  const auto ms = static_cast<unsigned __int128>(elapsedMs);
  // 128-bit arithmetic keeps bytes * 1000 from overflowing; adding half the interval rounds to
  // nearest, so 2 bytes in 3 ms give (2000 + 1) / 3 = 667.
  const unsigned __int128 rate = (static_cast<unsigned __int128>(bytes) * 1000 + ms / 2) / ms;
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return rate > kMax ? kMax : static_cast<std::int32_t>(rate);
}

bool CIfStatsSource::Open(const AdapterInfo& adapter) {
  // Cleared before the check, so HasAdapter is false after a failed open.
  adapter_.ifIndex = -1;
  errorText_.clear();
  if (!stats_.Read(adapter.ifIndex)) {
    errorText_ = "Der DVB-Adapter '" + adapter.description + "' wurde nicht gefunden.";
    return false;
  }
  adapter_ = adapter;
  return true;
}

void CIfStatsSource::Update() {
  if (adapter_.ifIndex == -1) return;
  auto counters = stats_.Read(adapter_.ifIndex);
  if (!counters) return;
  const std::int64_t tick = clock_.MonotonicMs();
  const std::int64_t elapsed = tick - lastUpdateMs_;
  const std::int64_t now = clock_.WallSeconds();
  // The first update's readings become the base, so its step adds nothing to the record.
  if (!record_) {
    lastRx_ = counters->rxBytes;
    lastTx_ = counters->txBytes;
    StartRecord(now);
  }
  if (now >= record_->start) record_->duration = now - record_->start;

  const std::uint64_t newRx = CounterDelta(lastRx_, counters->rxBytes);
  const std::uint64_t newTx = CounterDelta(lastTx_, counters->txBytes);
  lastRx_ = counters->rxBytes;
  lastTx_ = counters->txBytes;
  record_->rxBytes += newRx;
  record_->txBytes += newTx;
  // Bytes always count; a rate needs time between the readings.
  if (elapsed <= 0) return;
  // lastUpdateMs_ moves only when a rate is derived, so readings without elapsed time fold their
  // bytes into the next rated interval's time span.
  lastUpdateMs_ = tick;
  rxRate_ = BytesPerSecond(newRx, elapsed);
  txRate_ = BytesPerSecond(newTx, elapsed);
}

void CIfStatsSource::Rates(std::int32_t& rx, std::int32_t& tx) {
  Update();
  rx = rxRate_;
  tx = txRate_;
}

void CIfStatsSource::StartRecord(std::int64_t now) {
  record_ = std::make_unique<CConnectionInfo>();
  record_->start = now;
  record_->rxBase = lastRx_;
  record_->txBase = lastTx_;
  record_->name = adapter_.description;
}

// The record is brought up to now first; the fresh one goes on from the same readings, so
// nothing falls between the two.
std::unique_ptr<CConnectionInfo> CIfStatsSource::TakeRecord() {
  Update();
  auto taken = std::move(record_);
  // No fresh record is started when none was running, such as before the first update.
  if (taken) StartRecord(clock_.WallSeconds());
  return taken;
}

std::unique_ptr<CConnectionInfo> CIfStatsSource::FinalRecord() {
  errorText_.clear();
  Update();
  if (record_) {
    const std::int64_t now = clock_.WallSeconds();
    if (now >= record_->start) record_->duration = now - record_->start;
  }
  // Closed after the update so the record keeps its last step; later Update calls return at once.
  adapter_.ifIndex = -1;
  return std::move(record_);
}

}  // namespace ratimo
