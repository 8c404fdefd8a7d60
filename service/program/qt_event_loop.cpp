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
  connect(timer, &QTimer::timeout, this, [this, id, repeating, task = std::move(task)] {
    if (!repeating) StopTimer(id);
    task();
  });
  timers_[id] = timer;
  timer->start();
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // The timer may be the one whose task is running now.
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace ratimo
