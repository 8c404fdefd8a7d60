// The volume log's saves run on a thread of their own, so a sampling tick never waits for one.
// Finished records are queued and the call returns at once; calls that need the log's answer
// run on that thread too, after every record queued before them.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/volume_log.h"

namespace ratimo {

class CLogWriter {
 public:
  explicit CLogWriter(IVolumeLog& log);
  // Saves what is still queued, then ends the thread.
  ~CLogWriter();
  CLogWriter(const CLogWriter&) = delete;
  CLogWriter& operator=(const CLogWriter&) = delete;

  // Adds a finished record; returns at once.
  void AddFinished(std::unique_ptr<CConnectionInfo> record);

  // Runs `work` with the log and returns its result, once everything queued before is done.
  template <class Work>
  auto Call(Work work) -> decltype(work(std::declval<IVolumeLog&>())) {
    using Result = decltype(work(std::declval<IVolumeLog&>()));
    std::packaged_task<Result()> task([this, &work] { return work(log_); });
    auto result = task.get_future();
    Queue([&task] { task(); });
    return result.get();
  }

 private:
  void Queue(std::function<void()> job);
  void Run();

  IVolumeLog& log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::thread worker_;
};

}  // namespace ratimo
