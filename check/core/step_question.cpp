/*
 * Ask queues Show on the window's thread, then waits on the condition variable until Show records
 * an answer or Abort sets aborted_.
 */
#include "check/core/step_question.h"

namespace ratimo::check {

bool StepQuestion::Ask(const ToWindow& toWindow, std::function<bool()> askUser) {
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return false;
    // answered_ is reset so that a second Ask on the same object waits for its own answer.
    answered_ = false;
  }
  // The captured shared_from_this keeps the object alive until the queued call runs, even after
  // Ask has returned. This requires the object to be owned by a shared_ptr.
  toWindow([self = shared_from_this(), askUser = std::move(askUser)] { self->Show(askUser); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return aborted_ || answered_; });
  return !aborted_ && yes_;
}

void StepQuestion::Abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  changed_.notify_all();
}

void StepQuestion::Show(const std::function<bool()>& askUser) {
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return;  // nobody waits for the answer any more
  }
  const bool yes = askUser();
  std::lock_guard lock(mutex_);
  yes_ = yes;
  answered_ = true;
  changed_.notify_all();
}

}  // namespace ratimo::check
