// End of session and suspend where logind runs: holds a delay lock so the engine can write its
// running records before the machine goes down, and pauses the LAN measurement around sleep.
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace ratimo {

class LogindWatcher final : public QObject {
  Q_OBJECT

 public:
  LogindWatcher(QDBusConnection bus, std::function<void()> onShutdown, std::function<void(bool)> onSleep);
  ~LogindWatcher() override;

 private slots:
  void OnPrepareForShutdown(bool start);
  void OnPrepareForSleep(bool start);

 private:
  void TakeDelayLock();
  void ReleaseDelayLock();

  QDBusConnection bus_;
  std::function<void()> onShutdown_;
  std::function<void(bool)> onSleep_;
  int lock_ = -1;
};

}  // namespace ratimo
