/*
 * Runs posted tasks and timers on the thread that calls Run(), while Post, StartTimer, StopTimer
 * and Quit may come from other threads. All of them share one mutex with the loop. The loop takes
 * posted tasks first, in order, then the earliest due timer. Otherwise it sleeps until the next
 * deadline or a notify. Every task runs with the mutex released, so a task may post, start or stop
 * timers, or quit.
 */
#include "platform/thread_event_loop.h"

#include <algorithm>

namespace ratimo {

void ThreadEventLoop::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wake_.notify_one();
}

IEventLoop::TimerId ThreadEventLoop::StartTimer(std::chrono::milliseconds interval,
                                                bool repeating, Task task) {
  std::lock_guard lock(mutex_);
  TimerId id = nextId_++;
  // After wrap-around the counter skips 0, so a returned id is never 0.
  if (nextId_ == 0) nextId_ = 1;
  timers_[id] = Timer{Clock::now() + interval, interval, repeating, std::move(task)};
  // Wakes a sleeping Run so it recomputes its wait with this deadline, which may be earlier than
  // the one it sleeps for.
  wake_.notify_one();
  return id;
}

void ThreadEventLoop::StopTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void ThreadEventLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
}

// Runs the earliest timer that is due, without holding the lock during the task.
bool ThreadEventLoop::RunDueTimer(std::unique_lock<std::mutex>& lock) {
  auto earliest = timers_.end();
  // A linear scan, since the map is ordered by id, not by deadline.
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if (earliest == timers_.end() || it->second.due < earliest->second.due) earliest = it;
  if (earliest == timers_.end() || earliest->second.due > Clock::now()) return false;
  // Copied, not moved, because a repeating timer keeps its task in the map for later firings.
  Task task = earliest->second.task;
  if (earliest->second.repeating) {
    // A loop that fell behind fires once, not once for every missed interval.
    Timer& timer = earliest->second;
    timer.due = std::max(timer.due + timer.interval, Clock::now());
  } else {
    timers_.erase(earliest);
  }
  // The iterator is not used past here, since the task may stop or start timers.
  lock.unlock();
  task();
  lock.lock();
  return true;
}

void ThreadEventLoop::Run() {
  std::unique_lock lock(mutex_);
  // Cleared on entry, so Run can be entered again after an earlier Quit.
  quit_ = false;
  while (!quit_) {
    if (!posted_.empty()) {
      Task task = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      continue;
    }
    if (RunDueTimer(lock)) continue;
    if (timers_.empty()) {
      wake_.wait(lock);
    } else {
      auto due = timers_.begin()->second.due;
      for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
      // Returns on the deadline or a notify; either way the loop checks everything again from the
      // top.
      wake_.wait_until(lock, due);
    }
  }
}

}  // namespace ratimo
