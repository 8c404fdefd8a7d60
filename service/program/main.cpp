// vrxsvc: the service that owns the one `Ratimo` object on the system bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>

#include "platform/clock.h"
#include "platform/netlink/ppp_connections.h"
#include "service/core/dsl_check.h"
#include "service/core/ratimo_factory.h"
#include "service/host/command_line.h"
#include "service/host/registration.h"
#include "service/host/service_log.h"
#include "service/program/bus_events.h"
#include "service/program/bus_object.h"
#include "service/program/logind_watcher.h"
#include "service/program/modem_manager_monitor.h"
#include "service/program/qt_event_loop.h"
#include "service/program/quit_signals.h"
#include "service/program/running_instance.h"
#include "service/program/service_manager_notice.h"

namespace ratimo {
namespace {

// The pause between leaving the bus and ending: calls that reached the server are answered.
constexpr int kDrainMs = 1000;

std::string ExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("vrxsvc") : path.string();
}

int Register(HostAction action, Registry& registry, ServiceLog& log) {
  const ServerFiles files = ServerFiles::Default();
  UnitManager units(files.unit, UnitManager::SystemdManagesRoot());
  HRESULT hr = action == HostAction::UnregServer
                   ? UnregisterServer(registry, files, units, log)
                   : RegisterServer(registry, files, units, ExecutablePath(), action == HostAction::Service, log);
  // systemd has stopped its service above; one the bus started by itself is stopped here, so
  // that no instance goes on with the registration and settings it started with.
  if (!StopRunningInstance(log) && !Failed(hr)) hr = E_FAIL;
  if (Failed(hr)) log.Error("Die Registrierung ist fehlgeschlagen. " + ErrorCodeText(hr));
  return Failed(hr) ? 1 : 0;
}

int Run(int argc, char** argv, Registry& registry, ServiceLog& log) {
  bool asService = false;
  if (RegStatus status = RegisteredAsService(registry, asService); status != REG_OK) {
    log.Error("VRXService ist nicht registriert (vrxsvc -regserver). " + ErrorCodeText(HResultFromWin32(status)));
    return status;
  }
  // Qt's own event loop: the service needs no GLib main loop, and leaving it out saves about
  // 0.3 MB of the resident set.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    log.Error("Keine Verbindung zum Systembus: " + bus.lastError().message().toStdString());
    return 1;
  }
  QtEventLoop loop;
  SystemClock clock;
  PppConnections ras;
  ModemManagerMonitor telephony(bus);
  BusEvents events(bus);
  TcpOptimizer optimizer(registry, TcpOptimizer::DefaultFiles());
  const ServiceParts parts{registry, loop, clock, ras, telephony, events, optimizer, [] { return CheckDsl(); }};
  RatimoFactory factory([&](std::unique_ptr<ServiceObject>& object) {
    std::string error;
    const HRESULT hr = ConstructServiceObject(parts, object, error);
    if (Failed(hr)) log.Error(error + " " + ErrorCodeText(hr));
    return hr;
  });
  std::unique_ptr<IdleExit> idle;
  if (!asService) {
    // Leave the bus first, so a new client starts a new server instead of reaching this one.
    idle = std::make_unique<IdleExit>(loop, [&] {
      bus.unregisterService(service_ids::kBusName);
      QTimer::singleShot(kDrainMs, &app, &QCoreApplication::quit);
    });
  }
  RatimoBusObject object(factory, idle.get(), bus, registry);
  if (!bus.registerVirtualObject(service_ids::kObjectPath, &object) ||
      !bus.registerService(service_ids::kBusName)) {
    log.Error("Der Busname " + std::string(service_ids::kBusName) +
              " ist nicht zu bekommen: " + bus.lastError().message().toStdString());
    return 1;
  }
  LogindWatcher logind(
      bus, [&] { if (auto* o = factory.Existing()) o->EndSession(); },
      [&](bool sleeping) { if (auto* o = factory.Existing()) o->Sleep(sleeping); });
  QuitSignals quitSignals(bus);
  if (asService) {
    log.Info("Service started");
    NotifyServiceManager("READY=1");
  }
  const int result = app.exec();
  NotifyServiceManager("STOPPING=1");
  bus.unregisterService(service_ids::kBusName);
  bus.unregisterObject(service_ids::kObjectPath);
  // Tasks the engine posted are its code: run them while its library is still loaded.
  QCoreApplication::sendPostedEvents();
  factory.Release();
  if (asService) log.Info("Service stopped");
  return result;
}

}  // namespace
}  // namespace ratimo

int main(int argc, char** argv) {
  using namespace ratimo;
  const HostAction action = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (action == HostAction::Help) {
    std::fputs(HostUsage(), stdout);
    return 0;
  }
  ServiceLog log;
  auto registry = Registry::OpenDefault();
  if (action == HostAction::Run) return Run(argc, argv, *registry, log);
  // Qt's bus connection, which asks for a running instance, wants the application object.
  QCoreApplication app(argc, argv);
  return Register(action, *registry, log);
}
