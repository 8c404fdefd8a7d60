// The engine object: IRatmon on top of the measurement state, driven by the host's event loop
// (the 550 ms sampling timer and the dial-up watcher's reports).
#pragma once
#include <memory>

#include "common/iratmon.h"
#include "engine/engine_host.h"
#include "engine/rate_engine.h"
#include "platform/ras_watcher.h"

namespace ratimo {

// The engine's dial-up watcher: reports connection counts to the engine's loop.
using CRasWatcher = RasCountWatcher;

class CRatmon final : public IRatmon {
 public:
  static constexpr std::chrono::milliseconds kSamplingInterval{550};

  explicit CRatmon(std::unique_ptr<IEngineHost> host);
  ~CRatmon() override;

  HRESULT Init(std::int32_t mode, const std::string& service) override;
  HRESULT SetMode(std::int32_t mode, const std::string& service) override;
  HRESULT get_RxBitrate(std::int32_t* bytesPerSecond) override;
  HRESULT get_TxBitrate(std::int32_t* bytesPerSecond) override;
  HRESULT get_IsRunning(VariantBool* running) override;
  HRESULT get_mode(std::int32_t* mode) override;
  HRESULT get_Service(std::string* service) override;
  HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services,
                     std::vector<std::string>* descriptions,
                     std::vector<std::int32_t>* addresses) override;
  HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog,
                     std::string* nameLog, std::string* log) override;
  HRESULT ClearLog(std::int32_t preserveMonths) override;
  HRESULT get_LogEnabled(VariantBool* enabled) override;
  HRESULT put_LogEnabled(VariantBool enabled) override;
  HRESULT get_LastError(std::int32_t* errorCode, std::string* text) override;
  HRESULT WriteLog(std::uint32_t reserved) override;

  // The machine is about to sleep / has woken up: LAN measurement stops and restarts around it.
  void Suspend();
  void Resume();

 private:
  std::unique_ptr<IEngineHost> host_;
  CRateEngine engine_;
  CRasWatcher watcher_;
  IEventLoop::TimerId timer_ = 0;
  std::int32_t lastResult_ = 0;
};

// Live engine objects, for the library's unload check.
int LiveEngineObjects();

}  // namespace ratimo
