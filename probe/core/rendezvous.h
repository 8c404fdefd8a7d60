// One waiter, woken either by Signal() from another thread or by a deadline on the probe's
// timers; deadlines follow the timers' clock, so tests move them with a virtual clock.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

#include "probe/core/timers.h"

namespace ratimo::probe {

class Rendezvous {
 public:
  Rendezvous() : state_(std::make_shared<State>()) {}
  // Forgets an earlier Signal().
  void Reset();
  void Signal();
  // True when signalled, false when `timeoutMs` passed first.
  bool Wait(Timers& timers, std::int64_t timeoutMs);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    std::uint64_t waits = 0;
    std::uint64_t expired = 0;  // the wait whose deadline passed
  };
  std::shared_ptr<State> state_;  // shared with a deadline that may fire while Wait returns
};

}  // namespace ratimo::probe
