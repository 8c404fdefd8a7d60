#include "engine/rate_engine.h"

#include <strings.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "common/network_mode.h"
#include "engine/volumelog/file_error.h"
#include "platform/local_time.h"

namespace ratimo {
namespace {

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::int32_t NonNegative(std::int32_t rate) { return rate < 0 ? 0 : rate; }

std::int32_t SaturatingSum(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// A record cut is due when the running record began on another local calendar date.
bool DayChanged(std::int64_t recordStart, std::int64_t now) {
  return recordStart != 0 && !SameLocalDate(recordStart, now);
}

}  // namespace

EngineResult CRateEngine::SetUp(std::int32_t mode, const std::string& service) {
  const std::string name = Trim(service);
  errorText_.clear();
  failure_ = ResultOk;
  mode = MaskMode(mode);
  Stop();

  if (mode == LAN) {
    if (EngineResult r = SetUpLan(name); r != ResultOk) return r;
  } else if (mode == RAS || mode == Satellite) {
    DialupSetup dialup = host_.SetUpDialupCounters();
    dialup_ = std::move(dialup.source);
    errorText_ = dialup.errorText;
    // The counters as measuring begins: a connection already up is counted from here on, one
    // that comes up later from its first byte.
    if (dialup_) dialup_->Collect();
    const auto result = static_cast<EngineResult>(dialup.result);
    if (mode == RAS && result != ResultOk) {
      Stop();
      return result;
    }
    if (mode == Satellite) {
      if (EngineResult r = SetUpSatellite(name); r != ResultOk) return r;
    }
  }

  mode_ = mode;
  if (EngineResult r = OpenLog(); r != ResultOk) return r;
  // A connection that is already up gets its record now, not at the next change.
  if (mode == RAS || mode == Satellite) ConnectionCount(host_.Ras().CountActive());
  return ResultOk;
}

EngineResult CRateEngine::SetUpLan(const std::string& service) {
  const auto adapters = host_.Adapters().LanList();
  const AdapterInfo* adapter = FindAdapter(adapters, service);
  // The user's adapter may be there without an address yet (after a resume, before DHCP has
  // finished): it stays chosen, and the capture counts once its address comes. Only an
  // adapter that no longer exists gives way to the first one with an address.
  std::vector<AdapterInfo> links;
  if (!adapter) {
    links = host_.Adapters().DvbList();
    adapter = FindAdapter(links, service);
  }
  if (!adapter) adapter = PickAdapter(adapters, service);
  if (!adapter) {
    errorText_ = "Kein Netzwerkadapter verfügbar.";
    return ResultNoLanAdapter;
  }
  auto source = host_.NewCaptureSource();
  if (source->Open(*adapter) != 0) {
    errorText_ = source->ErrorText();
    return ResultNoLanAdapter;
  }
  lan_ = std::move(source);
  return ResultOk;
}

EngineResult CRateEngine::SetUpSatellite(const std::string& service) {
  const auto adapters = host_.Adapters().DvbList();
  const AdapterInfo* adapter = PickAdapter(adapters, service);
  if (!adapter) {
    errorText_ = "Kein DVB-Adapter verfügbar.";
    Stop();  // no half-made satellite mode: the dial-up half goes too
    return ResultNoDvbAdapter;
  }
  auto source = std::make_unique<CIfStatsSource>(host_.LinkStats(), host_.Clock());
  if (!source->Open(*adapter)) {
    errorText_ = source->ErrorText();
    Stop();
    return ResultNoDvbAdapter;
  }
  satellite_ = std::move(source);
  return ResultOk;
}

EngineResult CRateEngine::OpenLog() {
  const bool enabled = userLogEnabled_.value_or(true);
  const std::filesystem::path folder = host_.DataFolder();
  const auto oldAppFolder = host_.OldAppFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return log_.Call([&](IVolumeLog& log) {
    log.SetEnabled(enabled);
    if (error) {
      log.SetEnabled(false);
      errorText_ = FileErrorText(FileErrorFromErrno(error.value()), folder);
      return ResultLogOpenFailed;
    }
    if (!log.Open(folder, oldAppFolder)) {
      log.SetEnabled(false);
      errorText_ = log.ErrorText();
      return ResultLogOpenFailed;
    }
    return ResultOk;
  });
}

void CRateEngine::SetLogEnabled(bool enabled) {
  userLogEnabled_ = enabled;
  log_.Call([enabled](IVolumeLog& log) { log.SetEnabled(enabled); });
}

bool CRateEngine::LogEnabled() {
  return log_.Call([](IVolumeLog& log) { return log.Enabled(); });
}

void CRateEngine::Log(std::unique_ptr<CConnectionInfo> record) { log_.AddFinished(std::move(record)); }

void CRateEngine::Stop() {
  // The record takes what passed since the last tick before it is stored.
  CollectDialup(host_.Clock().WallSeconds());
  Log(connection_.Detach());
  dialup_.reset();
  dialupActive_ = false;
  if (lan_) {
    Log(lan_->FinalRecord());
    lan_.reset();
  }
  if (satellite_) {
    Log(satellite_->FinalRecord());
    satellite_.reset();
  }
  rxRate_ = txRate_ = 0;
}

void CRateEngine::ReadDialup(std::int32_t& rx, std::int32_t& tx, std::int64_t now) {
  rx = tx = 0;
  if (!CollectDialup(now)) return;
  rx = NonNegative(dialup_->Value(CounterRxRate));
  tx = NonNegative(dialup_->Value(CounterTxRate));
}

bool CRateEngine::CollectDialup(std::int64_t now) {
  if (!dialupActive_ || !dialup_ || !dialup_->Collect()) return false;
  if (const auto totals = dialup_->ExactTotals())
    connection_.UpdateExact(totals->rx, totals->tx, now);
  else
    connection_.Update(static_cast<std::uint32_t>(dialup_->Value(CounterRxTotal)),
                       static_cast<std::uint32_t>(dialup_->Value(CounterTxTotal)), now);
  return true;
}

void CRateEngine::Tick() {
  const std::int64_t now = host_.Clock().WallSeconds();
  std::int32_t rx = 0, tx = 0;
  switch (mode_) {
    case RAS:
      ReadDialup(rx, tx, now);
      break;
    case LAN:
      if (lan_) {
        lan_->Rates(rx, tx);
        rx = NonNegative(rx);
        tx = NonNegative(tx);
        if (lan_->Failed()) {
          // Reported like an adapter that cannot be opened; the record stays until the stop.
          rx = tx = 0;
          failure_ = ResultNoLanAdapter;
          errorText_ = lan_->ErrorText();
        }
        if (DayChanged(lan_->RecordStart(), now)) Log(lan_->Snapshot());
      }
      break;
    case Satellite: {
      std::int32_t dialRx = 0, dialTx = 0;
      ReadDialup(dialRx, dialTx, now);
      if (satellite_) {
        const std::int64_t start = satellite_->RecordStart();
        satellite_->Rates(rx, tx);
        if (DayChanged(start, now)) Log(satellite_->TakeRecord());
      }
      rx = SaturatingSum(dialRx, rx);
      tx = SaturatingSum(dialTx, tx);
      break;
    }
    default:
      break;
  }
  rxRate_ = rx;
  txRate_ = tx;
}

std::string CRateEngine::ActiveConnectionName() {
  const auto names = host_.Ras().ActiveEntryNames();
  std::string name = names.empty() ? "RAS" : names.front();
  // The operator's own access software dials with a phonebook entry of this internal name; the
  // log shows the software's name instead, which is what its users know.
  if (strcasecmp(name.c_str(), "ovsw-internal settings") == 0) name = "Onvia Software";
  return name;
}

void CRateEngine::ConnectionCount(int count) {
  if (mode_ == LAN || !dialup_ || count == -1) return;
  const std::int64_t now = host_.Clock().WallSeconds();
  if (count == 0) {
    // The record takes what passed since the last tick, up to the link's end, before it is
    // stored; a connection shorter than a tick is stored too.
    CollectDialup(now);
    rxRate_ = txRate_ = 0;
    Log(connection_.Detach());
  }
  if (!dialupActive_ || count == 0) {
    dialupActive_ = count != 0;
    // Counted from the totals before the link came up, so what it carried before the watcher's
    // report and the next tick is in the record.
    if (count != 0) connection_.Begin(ActiveConnectionName(), now, dialup_->ExactTotals());
  }
}

void CRateEngine::WriteRunningRecords() {
  if (lan_) Log(lan_->Snapshot());
  if (satellite_) Log(satellite_->TakeRecord());
}

bool CRateEngine::PreviewAndReadPages(std::string* frame, std::string* month, std::string* day) {
  std::vector<CConnectionInfo> running;
  if (const CConnectionInfo* record = connection_.Record()) running.push_back(*record);
  if (lan_) {
    if (auto record = lan_->RecordCopy()) running.push_back(*record);
  }
  if (satellite_ && satellite_->Record()) running.push_back(*satellite_->Record());
  return log_.Call([&](IVolumeLog& log) {
    for (const auto& record : running) log.Preview(record);
    if (running.empty()) log.RewritePages();
    return log.ReadPages(frame, month, day);
  });
}

void CRateEngine::ClearLog() {
  log_.Call([](IVolumeLog& log) { log.Clear(); });
}

bool CRateEngine::IsRunning() const {
  switch (mode_) {
    case RAS: return dialup_ != nullptr;
    case LAN: return lan_ && lan_->Running();
    case Satellite: return satellite_ && satellite_->HasAdapter();
    default: return false;
  }
}

std::string CRateEngine::Service() const {
  if (mode_ == LAN && lan_) return lan_->Adapter().serviceName;
  if (mode_ == Satellite && satellite_) return satellite_->Adapter().serviceName;
  return {};
}

}  // namespace ratimo
