// Telephony lines on Linux: the modems ModemManager manages. A modem's connection attempt is
// its call: connecting is dialing, connected is connected, a fall back to registered or below
// ends the call. Without ModemManager the monitor runs with no lines.
#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include "service/core/call_records.h"
#include "service/core/telephony_monitor.h"

namespace ratimo {

class ModemManagerMonitor final : public QObject, protected QDBusContext, public ITelephonyMonitor {
  Q_OBJECT

 public:
  explicit ModemManagerMonitor(QDBusConnection bus) : bus_(std::move(bus)) {}
  ~ModemManagerMonitor() override { Stop(); }

  bool Start(FailedDialHandler onFailedDial) override;
  void Stop() override;
  bool Running() const override { return running_; }

 private slots:
  void OnStateChanged(int oldState, int newState, uint reason);
  void OnInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces);

 private:
  QDBusConnection bus_;
  bool running_ = false;
  FailedDialHandler onFailedDial_;
  CallRecords calls_;
};

}  // namespace ratimo
