// The service's Qt event loop as the libraries see it: posted tasks and timers on the main thread.
#pragma once
#include <QObject>
#include <map>
#include <memory>

#include "platform/event_loop.h"

class QTimer;

namespace ratimo {

class QtEventLoop final : public QObject, public IEventLoop {
 public:
  void Post(Task task) override;
  TimerId StartTimer(std::chrono::milliseconds interval, bool repeating, Task task) override;
  void StopTimer(TimerId id) override;

 private:
  struct Timer {
    QTimer* timer;
    std::shared_ptr<Task> task;
  };
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 1;
};

}  // namespace ratimo
