// The thread a step runs on, so the window never waits for it. The step hands its findings and
// its result to the window's thread itself (queued calls); the owner only starts it and, when
// the wizard goes, waits a bounded time for it to end.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ratimo::check {

class StepWorker {
 public:
  StepWorker() = default;
  // A step still running here must have been let go by Join(); see there.
  ~StepWorker();
  StepWorker(const StepWorker&) = delete;
  StepWorker& operator=(const StepWorker&) = delete;

  // Runs `step` on a new thread; the previous step must have ended.
  void Start(std::function<void()> step);
  bool Running() const;
  // Waits up to `limit` for the step to end. False when it did not: the thread is then left to
  // itself, and its owner must outlive it (the wizard then ends the process).
  bool Join(std::chrono::milliseconds limit);

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace ratimo::check
