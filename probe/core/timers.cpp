/*
 * Keeps deadlines in a multimap keyed by absolute clock milliseconds, so the earliest sits at
 * begin() and equal deadlines run in insertion order. Tasks run with the mutex released, so they
 * may add or cancel entries.
 */
#include "probe/core/timers.h"

#include <chrono>

namespace ratimo::probe {

Timers::Id Timers::After(std::int64_t delayMs, Task task) {
  Id id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    due_.emplace(clock_.MonotonicMs() + delayMs, std::make_pair(id, std::move(task)));
  }
  changed_.notify_all();
  return id;
}

void Timers::Cancel(Id id) {
  std::lock_guard lock(mutex_);
  // A linear search, since the map is keyed by deadline, not id.
  for (auto it = due_.begin(); it != due_.end(); ++it) {
    if (it->second.first == id) {
      due_.erase(it);
      return;
    }
  }
}

std::size_t Timers::RunDue() {
  std::size_t ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      // The clock and head are checked again on each pass, so an entry a task adds that is already
      // due runs in the same call.
      if (due_.empty() || due_.begin()->first > clock_.MonotonicMs()) return ran;
      task = std::move(due_.begin()->second.second);
      due_.erase(due_.begin());
    }
    task();
    ++ran;
  }
}

std::optional<std::int64_t> Timers::NextDue() {
  std::lock_guard lock(mutex_);
  if (due_.empty()) return std::nullopt;
  return due_.begin()->first;
}

void Timers::StartThread() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { ThreadLoop(); });
}

void Timers::StopThread() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::lock_guard lock(mutex_);
  thread_ = std::thread();
}

void Timers::ThreadLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (due_.empty()) {
      changed_.wait(lock);
      continue;
    }
    // After notifies, so a new earlier entry cuts this sleep short.
    const std::int64_t wait = due_.begin()->first - clock_.MonotonicMs();
    if (wait > 0) {
      changed_.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    lock.unlock();
    RunDue();
    lock.lock();
  }
}

}  // namespace ratimo::probe
