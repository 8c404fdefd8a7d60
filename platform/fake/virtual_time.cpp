/*
 * Implements a test clock and a single-threaded event loop that move only when told. VirtualClock
 * keeps a monotonic and a wall reading under its own mutex; Advance moves both, and SetWallSeconds
 * moves only the wall. VirtualEventLoop keeps a FIFO of posted tasks and a map of timers whose due
 * times are read from that clock. Its Advance is what moves the clock, firing timers in due order
 * and draining posted tasks after each. Tasks run with the loop's mutex released, so they may
 * post, start or stop timers themselves.
 */
#include "platform/fake/virtual_time.h"

namespace ratimo::fake {

std::int64_t VirtualClock::MonotonicMs() const {
  std::lock_guard lock(mutex_);
  return monotonicMs_;
}

std::int64_t VirtualClock::WallSeconds() const {
  std::lock_guard lock(mutex_);
  // Integer division drops the milliseconds: 1'700'000'000'999 ms reads as 1'700'000'000 s.
  return wallMs_ / 1000;
}

void VirtualClock::Advance(std::chrono::milliseconds step) {
  std::lock_guard lock(mutex_);
  // Both readings move by the same step, so only SetWallSeconds can make them drift apart.
  monotonicMs_ += step.count();
  wallMs_ += step.count();
}

void VirtualClock::SetWallSeconds(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  // The wall reading is replaced outright, so any sub-second part it had is dropped.
  wallMs_ = seconds * 1000;
}

void VirtualEventLoop::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  // Notifying after the lock is released lets a woken WaitAndRunPending take the mutex at once.
  postedSignal_.notify_all();
}

bool VirtualEventLoop::WaitAndRunPending(std::chrono::milliseconds bound) {
  {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and a task posted before the wait began. False means
    // the real-time bound passed with the queue still empty.
    if (!postedSignal_.wait_for(lock, bound, [this] { return !posted_.empty(); })) return false;
  }
  // The lock is dropped first because RunPending takes it again for each task.
  RunPending();
  return true;
}

IEventLoop::TimerId VirtualEventLoop::StartTimer(std::chrono::milliseconds interval,
                                                 bool repeating, Task task) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and only grow, so the id of a stopped timer is never handed out again.
  TimerId id = nextId_++;
  // The due time counts from the virtual clock's current reading: a 100 ms timer started at
  // 1'000'000 is due at 1'000'100.
  timers_[id] = Timer{clock_.MonotonicMs() + interval.count(), interval.count(), repeating,
                      std::move(task)};
  return id;
}

void VirtualEventLoop::StopTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  // Erasing an unknown id, or that of a one-shot timer that already fired, does nothing.
  timers_.erase(id);
}

std::size_t VirtualEventLoop::TimerCount() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void VirtualEventLoop::RunPending() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      // Tasks posted by the task just run land in posted_ and are taken on a later turn, so the
      // call returns only once the queue is empty.
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

void VirtualEventLoop::Advance(std::chrono::milliseconds span) {
  // The end is fixed before anything runs. Timers started by fired tasks therefore also fire in
  // this span when their due time is not later than end.
  const std::int64_t end = clock_.MonotonicMs() + span.count();
  // Work posted before the clock moves runs at the current time.
  RunPending();
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      auto next = timers_.end();
      // The earliest due timer wins. Strict < keeps the first in map order, so ties go to the
      // lower id, the timer started earlier.
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (next == timers_.end() || it->second.dueMs < next->second.dueMs) next = it;
      // When nothing is due within the span, the loop ends and the clock is moved to end below.
      if (next == timers_.end() || next->second.dueMs > end) break;
      std::int64_t now = clock_.MonotonicMs();
      // An overdue timer fires without moving the clock backward.
      if (next->second.dueMs > now)
        clock_.Advance(std::chrono::milliseconds(next->second.dueMs - now));
      // The task is copied, not moved, because a repeating timer keeps its task in the map.
      task = next->second.task;
      // The next due time counts from this due time, not from now. A repeating 100 ms timer under
      // Advance(250 ms) fires at +100 and +200, and the clock ends at +250.
      if (next->second.repeating)
        next->second.dueMs += next->second.intervalMs;
      else
        timers_.erase(next);
    }
    // The task runs outside the lock so it may stop its own timer or start others.
    task();
    // Work posted by the timer task runs at the timer's due time, before the clock moves on.
    RunPending();
  }
  std::int64_t now = clock_.MonotonicMs();
  // The clock ends at exactly end, whether the last timer fired earlier or none fired.
  if (end > now) clock_.Advance(std::chrono::milliseconds(end - now));
  RunPending();
}

}  // namespace ratimo::fake
