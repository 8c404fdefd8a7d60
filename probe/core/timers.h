// Deadlines on one clock, run by one timer thread: every timeout of the probe (PPP restart
// timers, the discovery wait, the PPP test's limit) is an entry here. Tests leave the thread
// off, move a virtual clock and call RunDue themselves.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/clock.h"

namespace ratimo::probe {

class Timers {
 public:
  using Id = std::uint64_t;  // 0 is never a valid entry
  using Task = std::function<void()>;

  explicit Timers(const IClock& clock) : clock_(clock) {}
  ~Timers() { StopThread(); }
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  const IClock& Clock() const { return clock_; }

  // `task` runs once, on the timer thread (or in RunDue), `delayMs` from now.
  Id After(std::int64_t delayMs, Task task);
  // A cancelled entry never starts; one already running finishes.
  void Cancel(Id id);
  // Runs every entry due by the clock's present, in deadline order; returns how many ran.
  std::size_t RunDue();
  // The earliest deadline on the clock, if any.
  std::optional<std::int64_t> NextDue();

  void StartThread();
  void StopThread();

 private:
  void ThreadLoop();

  const IClock& clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::int64_t, std::pair<Id, Task>> due_;
  Id nextId_ = 1;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ratimo::probe
