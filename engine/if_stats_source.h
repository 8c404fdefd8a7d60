// Satellite mode: rates and the running record of the DVB receive adapter, derived from the
// interface's byte counters.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/adapter_info.h"
#include "engine/connection_info.h"
#include "platform/clock.h"
#include "platform/link_stats.h"

namespace ratimo {

class CIfStatsSource {
 public:
  CIfStatsSource(ILinkStats& stats, const IClock& clock) : stats_(stats), clock_(clock) {}

  // False (with ErrorText()) when the adapter's interface does not exist.
  bool Open(const AdapterInfo& adapter);
  // Reads the counters: derives the rates, adds to the running record (started at the
  // first update).
  void Update();
  // Updates, then gives the rates; never negative.
  void Rates(std::int32_t& rx, std::int32_t& tx);
  std::int64_t RecordStart() const { return record_ ? record_->start : 0; }
  const CConnectionInfo* Record() const { return record_.get(); }
  // Updates, hands the running record over and starts a fresh one from the same readings.
  std::unique_ptr<CConnectionInfo> TakeRecord();
  // Updates, hands the running record over and closes the adapter.
  std::unique_ptr<CConnectionInfo> FinalRecord();

  bool HasAdapter() const { return adapter_.ifIndex != -1; }
  const AdapterInfo& Adapter() const { return adapter_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  // A fresh record from the last readings.
  void StartRecord(std::int64_t now);

  ILinkStats& stats_;
  const IClock& clock_;
  std::uint64_t lastRx_ = 0;
  std::uint64_t lastTx_ = 0;
  std::int32_t rxRate_ = 0;
  std::int32_t txRate_ = 0;
  std::int64_t lastUpdateMs_ = 0;
  std::string errorText_;
  std::unique_ptr<CConnectionInfo> record_;
  AdapterInfo adapter_ = [] { AdapterInfo a; a.ifIndex = -1; return a; }();
};

// bytes * 1000 / elapsedMs, rounded, limited to the 32-bit rate range.
std::int32_t BytesPerSecond(std::uint64_t bytes, std::int64_t elapsedMs);

}  // namespace ratimo
