/*
 * Runs queued log jobs in order on one worker thread started by the constructor. Queue appends
 * under the mutex and wakes the worker, Run executes each job with the lock released, and the
 * destructor sets ending_ and joins after the queue drains.
 */
#include "engine/log_writer.h"

namespace ratimo {

CLogWriter::CLogWriter(IVolumeLog& log) : log_(log), worker_([this] { Run(); }) {}

CLogWriter::~CLogWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void CLogWriter::AddFinished(std::unique_ptr<CConnectionInfo> record) {
  if (!record) return;
  // std::function needs a copyable callable, so the unique record moves into a shared_ptr the job
  // can capture.
  std::shared_ptr<CConnectionInfo> shared = std::move(record);
  Queue([this, shared] { log_.Add(*shared); });
}

void CLogWriter::Queue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CLogWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, and nothing left to save
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace ratimo
