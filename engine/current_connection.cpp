/*
 * Builds the dial-up record from successive raw totals. Begin sets the bases, and each update adds
 * the step since the previous reading through CounterDelta. The 32-bit and 64-bit paths share one
 * template, so both follow the same base and zero rules.
 */
#include "engine/current_connection.h"

#include "engine/counter_delta.h"

namespace ratimo {

void CCurrentConnection::Begin(const std::string& name, std::int64_t now,
                               std::optional<CCounterSource::Totals> base) {
  record_ = std::make_unique<CConnectionInfo>();
  record_->start = now;
  record_->name = name;
  record_->rxBase = base ? base->rx : CConnectionInfo::kUnknownBase;
  record_->txBase = base ? base->tx : CConnectionInfo::kUnknownBase;
  // Without exact totals the last readings stay as they were; the first update overwrites them
  // together with the bases.
  if (base) {
    lastRx_ = base->rx;
    lastTx_ = base->tx;
  }
}

void CCurrentConnection::Update(std::uint32_t rxTotal, std::uint32_t txTotal, std::int64_t now) {
  Add(rxTotal, txTotal, now);
}

void CCurrentConnection::UpdateExact(std::uint64_t rxTotal, std::uint64_t txTotal,
                                     std::int64_t now) {
  Add(rxTotal, txTotal, now);
}

template <class Counter>
void CCurrentConnection::Add(Counter rxTotal, Counter txTotal, std::int64_t now) {
  if (!record_) return;
  // The first reading after a Begin without base becomes the base, so its own step is 0 and
  // nothing from before the connection is charged to it.
  if (record_->rxBase == CConnectionInfo::kUnknownBase ||
      record_->txBase == CConnectionInfo::kUnknownBase) {
    record_->rxBase = rxTotal;
    record_->txBase = txTotal;
    lastRx_ = rxTotal;
    lastTx_ = txTotal;
  }
  // Accumulating per-reading deltas keeps a counter that restarts mid-connection from
  // turning into a negative (2^64-wrapped) volume.
  if (rxTotal != 0) {
    // With 32-bit totals, a last reading of 0xFFFFFF00 followed by 0x100 counts as a wrap and adds
    // 0x200.
    record_->rxBytes += CounterDelta(static_cast<Counter>(lastRx_), rxTotal);
    lastRx_ = rxTotal;
  }
  if (txTotal != 0) {
    record_->txBytes += CounterDelta(static_cast<Counter>(lastTx_), txTotal);
    lastTx_ = txTotal;
  }
  // A clock that went back leaves the duration as it was.
  if (now >= record_->start) record_->duration = now - record_->start;
}

}  // namespace ratimo
