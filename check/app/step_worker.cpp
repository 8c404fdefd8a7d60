/*
 * Runs one step at a time on a thread of its own. running_ is set under the mutex before the
 * thread starts, then cleared with a notify once the step returns. Join waits for that and joins
 * only then.
 */
#include "check/app/step_worker.h"

namespace ratimo::check {

StepWorker::~StepWorker() {
  if (thread_.joinable()) {
    // A thread still running is detached rather than joined, so destruction never blocks.
    if (Running())
      thread_.detach();
    else
      thread_.join();
  }
}

void StepWorker::Start(std::function<void()> step) {
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  thread_ = std::thread([this, step = std::move(step)] {
    step();
    std::lock_guard lock(mutex_);
    running_ = false;
    ended_.notify_all();
  });
}

bool StepWorker::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool StepWorker::Join(std::chrono::milliseconds limit) {
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, limit, [this] { return !running_; })) return false;
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace ratimo::check
