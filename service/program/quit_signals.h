// SIGTERM (systemd stopping the service), SIGINT and the loss of the bus end the event loop in
// an orderly way.
#pragma once
#include <QDBusConnection>
#include <QObject>

class QSocketNotifier;

namespace ratimo {

class QuitSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QDBusConnection bus);
  ~QuitSignals() override;

 private slots:
  void OnBusDisconnected();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ratimo
