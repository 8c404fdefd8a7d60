/*
 * Wait numbers each call, and its deadline marks only that number expired, so a late deadline from
 * an earlier Wait cannot end a later one. A Signal before Wait stays latched and ends it at once.
 */
#include "probe/core/rendezvous.h"

namespace ratimo::probe {

void Rendezvous::Reset() {
  std::lock_guard lock(state_->mutex);
  state_->signalled = false;
}

void Rendezvous::Signal() {
  {
    std::lock_guard lock(state_->mutex);
    state_->signalled = true;
  }
  state_->changed.notify_all();
}

bool Rendezvous::Wait(Timers& timers, std::int64_t timeoutMs) {
  std::uint64_t wait;
  {
    std::lock_guard lock(state_->mutex);
    wait = ++state_->waits;
  }
  const auto deadline = timers.After(timeoutMs, [state = state_, wait] {
    {
      std::lock_guard lock(state->mutex);
      state->expired = wait;
    }
    state->changed.notify_all();
  });
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->signalled || state_->expired == wait; });
  const bool signalled = state_->signalled;
  // Consumes the signal, so the next Wait blocks again.
  state_->signalled = false;
  lock.unlock();
  timers.Cancel(deadline);
  return signalled;
}

}  // namespace ratimo::probe
