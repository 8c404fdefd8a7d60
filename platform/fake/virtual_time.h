// A clock and an event loop that move only when a test says so.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/event_loop.h"

namespace ratimo::fake {

class VirtualClock final : public IClock {
 public:
  explicit VirtualClock(std::int64_t wallSeconds = 1'700'000'000) : wallMs_(wallSeconds * 1000) {}
  std::int64_t MonotonicMs() const override;
  std::int64_t WallSeconds() const override;
  void Advance(std::chrono::milliseconds step);
  // Moves the wall clock alone, as an administrator or NTP would.
  void SetWallSeconds(std::int64_t seconds);

 private:
  mutable std::mutex mutex_;
  std::int64_t monotonicMs_ = 1'000'000;
  std::int64_t wallMs_;
};

class VirtualEventLoop final : public IEventLoop {
 public:
  explicit VirtualEventLoop(VirtualClock& clock) : clock_(clock) {}
  void Post(Task task) override;
  TimerId StartTimer(std::chrono::milliseconds interval, bool repeating, Task task) override;
  void StopTimer(TimerId id) override;

  // Runs the posted tasks (and those they post) until none is left.
  void RunPending();
  // Waits (in real time, at most `bound`) until another thread has posted a task, then runs
  // every pending task; false when nothing came.
  bool WaitAndRunPending(std::chrono::milliseconds bound);
  // Moves the clock forward, firing each timer at its due time and running posted tasks.
  void Advance(std::chrono::milliseconds span);
  std::size_t TimerCount() const;

 private:
  struct Timer {
    std::int64_t dueMs;
    std::int64_t intervalMs;
    bool repeating;
    Task task;
  };
  VirtualClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable postedSignal_;
  std::deque<Task> posted_;
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 1;
};

}  // namespace ratimo::fake
