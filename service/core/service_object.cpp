/*
 * Implements the shared service object. It forwards client calls to the engine, keeps the settings
 * in memory and writes them back through Save. It also turns dial-up count changes and telephony
 * failed dials into events. Construct must run after the constructor and before any client use.
 * Most engine calls return S_FALSE when the engine or an output pointer is missing. Both event
 * sources share one EventThrottle.
 */
#include "service/core/service_object.h"

#include <malloc.h>
#include <strings.h>

#include "common/registry_keys.h"

namespace ratimo {
namespace {

// The engine knows LAN and Satellite by number; everything else is measured as dial-up.
std::int32_t EngineMode(std::int32_t mode) {
  // For example, LAN and Satellite pass through unchanged, and any other number reaches the engine
  // as RAS.
  return mode == LAN || mode == Satellite ? mode : RAS;
}

VariantBool Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Gives memory back to the system after heavy calls: the service runs all the time.
void TrimWorkingSet() { malloc_trim(0); }

template <class T>
HRESULT Read(T value, T* out) {
  // A null output pointer gives S_FALSE instead of an error code, the same answer the engine
  // getters here give.
  if (!out) return S_FALSE;
  *out = value;
  return S_OK;
}

}  // namespace

// The initializer uses parts_ rather than the moved-from parts; parts_ is declared before
// rasMonitor_, so it is already initialized here.
ServiceObject::ServiceObject(ServiceParts parts, std::shared_ptr<IRatmon> engine)
    : parts_(std::move(parts)), engine_(std::move(engine)), rasMonitor_(parts_.ras, parts_.loop) {}

// Stops the two monitors whose callbacks capture this object.
ServiceObject::~ServiceObject() {
  rasMonitor_.Stop();
  parts_.telephony.Stop();
}

HRESULT ServiceObject::Construct() {
  // A null engine fails with E_POINTER before any settings are read.
  if (!engine_) return E_POINTER;
  settings_ = LoadSettings(parts_.registry);
  // Settings are loaded first, so a pending setup configuration word already decides the mode the
  // engine starts in.
  if (HRESULT hr = engine_->Init(settings_.mode, settings_.service); Failed(hr)) return hr;
  if (HRESULT hr = engine_->put_LogEnabled(Bool(settings_.logging)); Failed(hr)) return hr;
  rasMonitor_.Start([this](bool risen, int count) { OnRasCount(risen, count); });
  ApplyTapiMonitor();
  // Saving writes the main key's Config word into the Settings key, so the same stamp is not
  // applied again at the next start.
  Save();
  TrimWorkingSet();
  return S_OK;
}

// The adapter the user chose stays stored when the engine measures another one because the
// chosen one is missing right now (unplugged, renamed); otherwise the engine's name is kept.
void ServiceObject::Save() {
  std::string measured;
  // Example: stored "eth0" and engine "ETH0" keep the engine's spelling; stored "eth0" and engine
  // "eth1" keep "eth0". An empty stored name takes the engine's name when the engine answers.
  if (engine_ && Succeeded(engine_->get_Service(&measured)) &&
      (settings_.service.empty() || strcasecmp(measured.c_str(), settings_.service.c_str()) == 0))
    settings_.service = measured;
  SaveSettings(parts_.registry, settings_);
}

void ServiceObject::ApplyTapiMonitor() {
  // The monitor runs only in RAS mode, and the Running check keeps it from being started twice.
  if (settings_.tapiMonitor && settings_.mode == RAS) {
    if (!parts_.telephony.Running()) parts_.telephony.Start([this](std::uint32_t) { OnFailedDial(); });
  } else {
    parts_.telephony.Stop();
  }
}

void ServiceObject::OnRasCount(bool risen, int count) {
  if (!engine_) return;
  const std::int64_t now = parts_.clock.MonotonicMs();
  if (count == -1) {
    // A dial that failed before connecting: reported only while the telephony monitor runs,
    // which also reports it, so the two share one quiet time.
    if (parts_.telephony.Running() && throttle_.ErrorAllowed(now)) {
      throttle_.Raised(now);
      // OnFailedDial passes 1 instead, so the two sources of an error event stay distinct.
      parts_.events.RasError(0);
    }
    return;
  }
  // Count changes also restart the quiet time, so a failed dial within 10 s after a connect or
  // disconnect event raises no error.
  throttle_.Raised(now);
  parts_.events.RasNotify(risen ? 1 : 0, count);
}

void ServiceObject::OnFailedDial() {
  const std::int64_t now = parts_.clock.MonotonicMs();
  // Example: after an event at 0 ms, a failure at 5000 ms or at exactly 10000 ms is dropped; one
  // at 10001 ms is raised.
  if (!throttle_.ErrorAllowed(now)) return;
  throttle_.Raised(now);
  parts_.events.RasError(1);
}

void ServiceObject::EndSession() {
  if (engine_) engine_->WriteLog(0);
}

void ServiceObject::Sleep(bool sleeping) {
  // Only LAN mode pauses, and a repeated call with the same state does nothing, so the measurement
  // restarts only after a real suspend.
  if (!engine_ || settings_.mode != LAN || sleeping == asleep_) return;
  asleep_ = sleeping;
  engine_->SetMode(sleeping ? ModeOff : LAN, settings_.service);
}

HRESULT ServiceObject::Connect() { return S_OK; }

HRESULT ServiceObject::get_RxBitrate(std::int32_t* bytesPerSecond) {
  return engine_ && bytesPerSecond ? engine_->get_RxBitrate(bytesPerSecond) : S_FALSE;
}

HRESULT ServiceObject::get_TxBitrate(std::int32_t* bytesPerSecond) {
  return engine_ && bytesPerSecond ? engine_->get_TxBitrate(bytesPerSecond) : S_FALSE;
}

HRESULT ServiceObject::get_Service(std::string* service) {
  return engine_ && service ? engine_->get_Service(service) : S_FALSE;
}

HRESULT ServiceObject::get_nRasConnected(std::int32_t* count) {
  // Needs no engine: the count is the watcher's last reading.
  return Read<std::int32_t>(rasMonitor_.LastCount(), count);
}

HRESULT ServiceObject::SetMode(std::int32_t mode, const std::string& service) {
  if (!engine_) return S_FALSE;
  settings_.mode = mode;
  settings_.service = service;
  // The engine gets the mapped mode, while settings_ and the ModeChanged event keep the caller's
  // number.
  const HRESULT hr = engine_->SetMode(EngineMode(mode), service);
  if (Failed(hr)) return hr;
  // A success code other than S_OK stops the telephony monitor instead of applying the setting.
  if (hr != S_OK) parts_.telephony.Stop();
  else ApplyTapiMonitor();
  Save();
  parts_.events.ModeChanged(settings_.mode);
  TrimWorkingSet();
  return hr;
}

HRESULT ServiceObject::GetNicList(std::int32_t mode, std::vector<std::string>* services,
                                  std::vector<std::string>* descriptions,
                                  std::vector<std::int32_t>* addresses) {
  if (!engine_ || !services || !descriptions || !addresses) return S_FALSE;
  const HRESULT hr = engine_->GetNicList(EngineMode(mode), services, descriptions, addresses);
  TrimWorkingSet();
  return hr;
}

HRESULT ServiceObject::GetHtmlLog(std::string* frame, std::string* nameMonthLog,
                                  std::string* monthLog, std::string* nameLog, std::string* log) {
  if (!engine_ || !frame || !nameMonthLog || !monthLog || !nameLog || !log) return S_FALSE;
  const HRESULT hr = engine_->GetHtmlLog(frame, nameMonthLog, monthLog, nameLog, log);
  TrimWorkingSet();
  return hr;
}

HRESULT ServiceObject::ClearLog(std::int32_t reserved) {
  if (!engine_) return S_FALSE;
  const HRESULT hr = engine_->ClearLog(reserved);
  TrimWorkingSet();
  // Success codes other than S_OK from the engine are reported as S_OK.
  return Failed(hr) ? hr : S_OK;
}

HRESULT ServiceObject::get_LogEnabled(VariantBool* enabled) {
  return engine_ && enabled ? engine_->get_LogEnabled(enabled) : S_FALSE;
}

HRESULT ServiceObject::put_LogEnabled(VariantBool enabled) {
  if (!engine_) return S_FALSE;
  const HRESULT hr = engine_->put_LogEnabled(enabled);
  if (Failed(hr)) return hr;
  // The setting changes only after the engine accepts the value; any nonzero value counts as on.
  settings_.logging = enabled != 0;
  return hr;
}

HRESULT ServiceObject::get_Product(std::int32_t* product) { return Read(settings_.product, product); }

HRESULT ServiceObject::put_Product(std::int32_t product) {
  // This setter and those for SDSL, router and LAN change only memory; the values reach the
  // registry at the next Save.
  settings_.product = product;
  return S_OK;
}

HRESULT ServiceObject::get_mode(std::int32_t* mode) { return Read(settings_.mode, mode); }

HRESULT ServiceObject::get_SDSL(VariantBool* sdsl) { return Read(Bool(settings_.sdsl), sdsl); }

HRESULT ServiceObject::put_SDSL(VariantBool sdsl) {
  settings_.sdsl = sdsl != 0;
  return S_OK;
}

HRESULT ServiceObject::get_Router(VariantBool* router) { return Read(Bool(settings_.router), router); }

HRESULT ServiceObject::put_Router(VariantBool router) {
  settings_.router = router != 0;
  return S_OK;
}

HRESULT ServiceObject::get_LAN(VariantBool* lan) { return Read(Bool(settings_.lan), lan); }

HRESULT ServiceObject::put_LAN(VariantBool lan) {
  settings_.lan = lan != 0;
  return S_OK;
}

HRESULT ServiceObject::get_DslOptimized(VariantBool* optimized) {
  return Read(Bool(parts_.optimizer.IsOptimised()), optimized);
}

HRESULT ServiceObject::put_DslOptimized(VariantBool optimized) {
  return parts_.optimizer.Optimise(optimized != 0);
}

HRESULT ServiceObject::get_LastError(std::int32_t* errorCode, std::string* text) {
  return engine_ && errorCode && text ? engine_->get_LastError(errorCode, text) : S_FALSE;
}

HRESULT ServiceObject::get_IsRunning(VariantBool* running) {
  if (!running) return S_FALSE;
  // Without an engine this reports "not running" with S_OK rather than S_FALSE.
  if (!engine_) return Read(VARIANT_FALSE, running);
  return engine_->get_IsRunning(running);
}

HRESULT ServiceObject::get_TapiMonitor(VariantBool* on) { return Read(Bool(settings_.tapiMonitor), on); }

HRESULT ServiceObject::put_TapiMonitor(VariantBool on) {
  // Unlike the other setters, this one acts at once by starting or stopping the monitor, though
  // saving still waits for Save.
  settings_.tapiMonitor = on != 0;
  ApplyTapiMonitor();
  return S_OK;
}

HRESULT ServiceObject::get_SetupConfig(VariantBool* pending) {
  if (!pending) return S_FALSE;
  *pending = Bool(settings_.setupConfigPending);
  // Reading clears the flag, so only the first caller after a new configuration word sees
  // VARIANT_TRUE.
  settings_.setupConfigPending = false;
  return S_OK;
}

HRESULT ServiceObject::CheckDSL() { return parts_.checkDsl(); }

HRESULT ServiceObject::GetDslConfig(std::int32_t* rx, std::int32_t* tx, VariantBool* fastPath,
                                    VariantBool* available) {
  if (!rx || !tx || !fastPath || !available) return S_FALSE;
  *available = VARIANT_FALSE;
  // Each value is stored only while every read before it succeeded.
  auto read = [&](const char* name) { return parts_.registry.GetDword(RegRoot::HKLM, keys::kMain, name); };
  // US feeds tx and DS feeds rx. Example: with US and DS present but FP absent, tx and rx are set
  // yet available stays VARIANT_FALSE.
  auto up = read("US");
  if (!up) return S_OK;
  *tx = static_cast<std::int32_t>(*up);
  auto down = read("DS");
  if (!down) return S_OK;
  *rx = static_cast<std::int32_t>(*down);
  auto fast = read("FP");
  if (!fast) return S_OK;
  *fastPath = Bool(*fast != 0);
  *available = VARIANT_TRUE;
  return S_OK;
}

}  // namespace ratimo
