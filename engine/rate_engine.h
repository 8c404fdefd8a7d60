// The measurement state: which sources run for the current mode, the published rates, and the
// running records; set up, stopped and ticked by the engine object.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/capture_source.h"
#include "engine/counter_source.h"
#include "engine/current_connection.h"
#include "engine/engine_host.h"
#include "engine/if_stats_source.h"
#include "engine/log_writer.h"

namespace ratimo {

enum EngineResult : std::int32_t {
  ResultOk = 0,
  ResultNoRemoteAccess = 1,
  ResultDeviceEnumFailed = 2,
  ResultCountersFailed = 3,
  ResultNoLanAdapter = 4,
  ResultNoDvbAdapter = 5,
  ResultLogOpenFailed = 6,
};

class CRateEngine {
 public:
  explicit CRateEngine(IEngineHost& host) : host_(host), log_(host.VolumeLog()) {}

  // Stops what runs and starts the sources of `mode` (masked to 0..3) on the adapter named by
  // `service`; the mode changes only on success.
  EngineResult SetUp(std::int32_t mode, const std::string& service);
  // Writes the running records to the log and drops every source.
  void Stop();
  // One sampling step: reads the sources, publishes the rates, keeps the records current.
  void Tick();
  // A new number of dial-up connections (-1: a disconnection while none was up).
  void ConnectionCount(int count);
  // Cuts the LAN and satellite records: writes them as finished and starts fresh ones.
  void WriteRunningRecords();
  // Shows the running records on the pages without storing them, then reads the pages.
  bool PreviewAndReadPages(std::string* frame, std::string* month, std::string* day);
  // Removes every stored record.
  void ClearLog();

  std::int32_t RxRate() const { return rxRate_; }
  std::int32_t TxRate() const { return txRate_; }
  std::int32_t Mode() const { return mode_; }
  bool IsRunning() const;
  std::string Service() const;
  const std::string& ErrorText() const { return errorText_; }
  // Why a source that was set up stopped measuring since (ErrorText() tells more); ResultOk
  // while it measures.
  EngineResult Failure() const { return failure_; }
  bool DialupActive() const { return dialupActive_; }

  // The user's choice survives set-ups; only a log that cannot be opened turns logging off.
  void SetLogEnabled(bool enabled);
  bool LogEnabled();

 private:
  void Log(std::unique_ptr<CConnectionInfo> record);
  void ReadDialup(std::int32_t& rx, std::int32_t& tx, std::int64_t now);
  // One reading of the dial-up counters into the running record; false when there was none.
  bool CollectDialup(std::int64_t now);
  std::string ActiveConnectionName();
  EngineResult SetUpLan(const std::string& service);
  EngineResult SetUpSatellite(const std::string& service);
  EngineResult OpenLog();

  IEngineHost& host_;
  CLogWriter log_;  // the only way to the volume log: saves never hold up a tick
  std::int32_t rxRate_ = 0;
  std::int32_t txRate_ = 0;
  std::int32_t mode_ = 0;
  std::string errorText_;
  EngineResult failure_ = ResultOk;
  std::unique_ptr<CCounterSource> dialup_;
  std::unique_ptr<CCaptureSource> lan_;
  std::unique_ptr<CIfStatsSource> satellite_;
  CCurrentConnection connection_;
  bool dialupActive_ = false;
  std::optional<bool> userLogEnabled_;
};

}  // namespace ratimo
