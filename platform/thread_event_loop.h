// A plain event loop on the thread that calls Run(), driven by the steady clock.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/event_loop.h"

namespace ratimo {

class ThreadEventLoop final : public IEventLoop {
 public:
  void Post(Task task) override;
  TimerId StartTimer(std::chrono::milliseconds interval, bool repeating, Task task) override;
  void StopTimer(TimerId id) override;

  // Runs tasks and timers until Quit() is called from any thread.
  void Run();
  void Quit();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    bool repeating;
    Task task;
  };
  bool RunDueTimer(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> posted_;
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 1;
  bool quit_ = false;
};

}  // namespace ratimo
