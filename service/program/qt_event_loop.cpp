#include "service/program/qt_event_loop.h"

#include <QTimer>

namespace ratimo {

void QtEventLoop::Post(Task task) {
  QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

IEventLoop::TimerId QtEventLoop::StartTimer(std::chrono::milliseconds interval, bool repeating, Task task) {
  const TimerId id = nextId_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(!repeating);
  timer->setInterval(interval);
  auto held = std::make_shared<Task>(std::move(task));
  connect(timer, &QTimer::timeout, this, [this, id, repeating, held] {
    // A copy runs, so StopTimer may drop the held task even from inside it.
    const Task run = *held;
    if (!repeating) StopTimer(id);
    if (run) run();
  });
  timers_[id] = {timer, std::move(held)};
  timer->start();
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // The task goes now: it may be code of a library that is unloaded before the loop object
  // goes away, and a deferred delete never happens once the loop has stopped.
  *it->second.task = nullptr;
  it->second.timer->stop();
  // The timer may be the one whose task is running now.
  it->second.timer->deleteLater();
  timers_.erase(it);
}

}  // namespace ratimo
