// The one client of the service on the bus, for the user interface and the wizard: every call
// asynchronous (the caller's window never waits), names and values from the dispatch table,
// the service's events, and word when the service's bus name gets or loses its owner.
#pragma once
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <functional>

#include "common/service_port.h"

namespace ratimo {

class RatimoClient final : public QObject, public IServicePort {
  Q_OBJECT

 public:
  struct Events {
    std::function<void(std::int32_t connected, std::int32_t count)> rasNotify;
    std::function<void(std::int32_t source)> rasError;
    std::function<void(std::int32_t mode)> modeChanged;
    std::function<void(bool present)> owner;
  };

  // `bus` is the system bus (DBUS_SYSTEM_BUS_ADDRESS names a private one in tests and runs).
  RatimoClient(QDBusConnection bus, Events events, QObject* parent = nullptr);
  void Call(std::string_view member, std::vector<DispValue> in, Done done) override;

 private slots:
  void OnRasNotify(int connected, int count);
  void OnRasError(int source);
  void OnModeChanged(int mode);

 private:
  void Answer(Done done, Reply reply);

  QDBusConnection bus_;
  Events events_;
  QDBusServiceWatcher watcher_;
};

// A bus error as the HRESULT a client of an unreachable or missing server sees.
HRESULT FromBusError(const QString& errorName);

}  // namespace ratimo
