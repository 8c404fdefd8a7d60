// The one `Ratimo` object every client of the service shares: owns the engine, keeps the
// access settings, watches dial-up connections and telephone lines and raises the events.
// Everything runs on the service's event loop.
#pragma once
#include <functional>
#include <memory>

#include "common/iratimo.h"
#include "common/iratmon.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/ras.h"
#include "platform/ras_watcher.h"
#include "platform/registry/registry.h"
#include "service/core/event_throttle.h"
#include "service/core/service_settings.h"
#include "service/core/telephony_monitor.h"
#include "service/optimizer/tcp_optimizer.h"

namespace ratimo {

// What the object uses of the machine; all must outlive it.
struct ServiceParts {
  Registry& registry;
  IEventLoop& loop;
  IClock& clock;
  IRasConnections& ras;
  ITelephonyMonitor& telephony;
  IRatimoEvents& events;
  TcpOptimizer& optimizer;
  std::function<HRESULT()> checkDsl;
};

class ServiceObject final : public IRatimo {
 public:
  ServiceObject(ServiceParts parts, std::shared_ptr<IRatmon> engine);
  ~ServiceObject() override;
  ServiceObject(const ServiceObject&) = delete;
  ServiceObject& operator=(const ServiceObject&) = delete;

  // The rest of the construction once the engine exists: settings, engine set-up, monitors.
  // A failure is the engine's and leaves an object that must not be handed out.
  HRESULT Construct();

  HRESULT Connect() override;
  HRESULT get_RxBitrate(std::int32_t* bytesPerSecond) override;
  HRESULT get_TxBitrate(std::int32_t* bytesPerSecond) override;
  HRESULT get_Service(std::string* service) override;
  HRESULT get_nRasConnected(std::int32_t* count) override;
  HRESULT SetMode(std::int32_t mode, const std::string& service) override;
  HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services,
                     std::vector<std::string>* descriptions,
                     std::vector<std::int32_t>* addresses) override;
  HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog,
                     std::string* nameLog, std::string* log) override;
  HRESULT ClearLog(std::int32_t reserved) override;
  HRESULT get_LogEnabled(VariantBool* enabled) override;
  HRESULT put_LogEnabled(VariantBool enabled) override;
  HRESULT get_Product(std::int32_t* product) override;
  HRESULT put_Product(std::int32_t product) override;
  HRESULT get_mode(std::int32_t* mode) override;
  HRESULT get_SDSL(VariantBool* sdsl) override;
  HRESULT put_SDSL(VariantBool sdsl) override;
  HRESULT get_Router(VariantBool* router) override;
  HRESULT put_Router(VariantBool router) override;
  HRESULT get_LAN(VariantBool* lan) override;
  HRESULT put_LAN(VariantBool lan) override;
  HRESULT get_DslOptimized(VariantBool* optimized) override;
  HRESULT put_DslOptimized(VariantBool optimized) override;
  HRESULT get_LastError(std::int32_t* errorCode, std::string* text) override;
  HRESULT get_IsRunning(VariantBool* running) override;
  HRESULT get_TapiMonitor(VariantBool* on) override;
  HRESULT put_TapiMonitor(VariantBool on) override;
  HRESULT get_SetupConfig(VariantBool* pending) override;
  HRESULT CheckDSL() override;
  HRESULT GetDslConfig(std::int32_t* rx, std::int32_t* tx, VariantBool* fastPath,
                       VariantBool* available) override;

  // The machine or the session is going down: the engine writes its running records.
  void EndSession();
  // Around suspend the LAN measurement stops and starts again.
  void Sleep(bool sleeping);

 private:
  void OnRasCount(bool risen, int count);
  void OnFailedDial();
  // Starts the telephony monitor when the setting is on and the mode is RAS, else stops it.
  void ApplyTapiMonitor();
  void Save();

  ServiceParts parts_;
  std::shared_ptr<IRatmon> engine_;
  ServiceSettings settings_;
  RasCountWatcher rasMonitor_;
  EventThrottle throttle_;
  bool asleep_ = false;
};

}  // namespace ratimo
