/*
 * Implements the IRatmon engine object over CRateEngine. The constructor starts a repeating
 * sampling timer on the host's loop that calls Tick, and Init sets up the engine and starts the
 * dial-up watcher whose counts feed ConnectionCount. The getters read the engine's published
 * state. Suspend and Resume share one process-wide state, so a LAN measurement stopped before
 * sleep is set up again on waking. A global count of live objects backs the unload check.
 */
#include "engine/ratmon.h"

#include <strings.h>

#include <atomic>
#include <mutex>

#include "common/network_mode.h"

namespace ratimo {
namespace {

// Raised in each constructor and lowered in each destructor; LiveEngineObjects reads it.
std::atomic<int> liveObjects{0};

// What a suspend remembers for the resume, shared by all engine objects of the process.
struct SuspendedState {
  std::mutex mutex;
  std::int32_t mode = 0;
  std::string service;
};
SuspendedState& Suspended() {
  static SuspendedState state;
  return state;
}

// Any engine failure becomes S_FALSE rather than an error HRESULT; the cause is read through
// get_LastError.
HRESULT ResultToHr(std::int32_t result) { return result == ResultOk ? S_OK : S_FALSE; }

}  // namespace

int LiveEngineObjects() { return liveObjects.load(); }

CRatmon::CRatmon(std::unique_ptr<IEngineHost> host)
    : host_(std::move(host)), engine_(*host_), watcher_(host_->Ras(), host_->Loop()) {
  ++liveObjects;
  timer_ = host_->Loop().StartTimer(kSamplingInterval, true, [this] { engine_.Tick(); });
}

CRatmon::~CRatmon() {
  // The timer goes first so no further Tick is scheduled once Stop has logged the running records
  // and dropped the sources.
  if (timer_) host_->Loop().StopTimer(timer_);
  timer_ = 0;
  engine_.Stop();
  watcher_.Stop();
  --liveObjects;
}

HRESULT CRatmon::Init(std::int32_t mode, const std::string& service) {
  lastResult_ = engine_.SetUp(mode, service);
  watcher_.Start([this](bool, int count) { engine_.ConnectionCount(count); });
  return ResultToHr(lastResult_);
}

HRESULT CRatmon::SetMode(std::int32_t mode, const std::string& service) {
  // A request for the current mode and service on a running engine, with names compared
  // case-insensitively, returns at once, so the running records are not cut by a needless set-up.
  lastResult_ = 0;
  if (mode == engine_.Mode() && engine_.IsRunning() &&
      strcasecmp(service.c_str(), engine_.Service().c_str()) == 0)
    return S_OK;
  lastResult_ = engine_.SetUp(mode, service);
  return ResultToHr(lastResult_);
}

HRESULT CRatmon::get_RxBitrate(std::int32_t* bytesPerSecond) {
  if (!bytesPerSecond) return S_FALSE;
  *bytesPerSecond = engine_.RxRate();
  return S_OK;
}

HRESULT CRatmon::get_TxBitrate(std::int32_t* bytesPerSecond) {
  if (!bytesPerSecond) return S_FALSE;
  *bytesPerSecond = engine_.TxRate();
  return S_OK;
}

HRESULT CRatmon::get_IsRunning(VariantBool* running) {
  if (!running) return S_FALSE;
  *running = engine_.IsRunning() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CRatmon::get_mode(std::int32_t* mode) {
  if (!mode) return S_FALSE;
  *mode = engine_.Mode();
  return S_OK;
}

HRESULT CRatmon::get_Service(std::string* service) {
  if (!service) return S_FALSE;
  *service = engine_.Service();
  return S_OK;
}

HRESULT CRatmon::GetNicList(std::int32_t mode, std::vector<std::string>* services,
                            std::vector<std::string>* descriptions,
                            std::vector<std::int32_t>* addresses) {
  if (!services || !descriptions || !addresses) return E_POINTER;
  services->clear();
  descriptions->clear();
  addresses->clear();
  std::vector<AdapterInfo> list;
  if (mode == LAN) list = host_->Adapters().LanList();
  if (mode == Satellite) list = host_->Adapters().DvbList();
  for (const auto& adapter : list) {
    services->push_back(adapter.serviceName);
    descriptions->push_back(adapter.description);
    // Converted to a signed 32-bit value for the interface.
    addresses->push_back(static_cast<std::int32_t>(adapter.address));
  }
  return S_OK;
}

HRESULT CRatmon::GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog,
                            std::string* nameLog, std::string* log) {
  const bool read = engine_.PreviewAndReadPages(frame, monthLog, log);
  if (nameMonthLog) *nameMonthLog = kMonthPageName;
  if (nameLog) *nameLog = kDayPageName;
  return read ? S_OK : S_FALSE;
}

HRESULT CRatmon::ClearLog(std::int32_t) {
  engine_.ClearLog();
  return S_OK;
}

HRESULT CRatmon::get_LogEnabled(VariantBool* enabled) {
  if (!enabled) return S_FALSE;
  *enabled = engine_.LogEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CRatmon::put_LogEnabled(VariantBool enabled) {
  engine_.SetLogEnabled(enabled != 0);
  return S_OK;
}

HRESULT CRatmon::get_LastError(std::int32_t* errorCode, std::string* text) {
  // A set-up failure outranks a later source failure; with neither, this is ResultOk.
  if (errorCode) *errorCode = lastResult_ != ResultOk ? lastResult_ : engine_.Failure();
  if (text) *text = engine_.ErrorText();
  return S_OK;
}

HRESULT CRatmon::WriteLog(std::uint32_t) {
  engine_.WriteRunningRecords();
  return S_OK;
}

void CRatmon::Suspend() {
  SuspendedState& state = Suspended();
  std::lock_guard lock(state.mutex);
  state.mode = engine_.Mode();
  state.service = engine_.Service();
  // Only LAN measurement stops; dial-up and satellite sources keep running across the sleep.
  if (state.mode == LAN) engine_.Stop();
}

void CRatmon::Resume() {
  SuspendedState& state = Suspended();
  std::lock_guard lock(state.mutex);
  // Restarts LAN measurement on the service remembered at suspend; other modes were never stopped.
  if (state.mode == LAN) engine_.SetUp(LAN, state.service);
}

}  // namespace ratimo
