// SIGTERM (systemd stopping the service) and SIGINT end the event loop in an orderly way.
#pragma once
#include <QObject>

class QSocketNotifier;

namespace ratimo {

class QuitSignals final : public QObject {
 public:
  QuitSignals();
  ~QuitSignals() override;

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ratimo
