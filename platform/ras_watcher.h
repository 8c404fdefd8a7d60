// Watches dial-up connections on a worker thread and reports every change of their number to
// an event loop. The engine and the service each run one.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"
#include "platform/ras.h"

namespace ratimo {

class RasCountWatcher {
 public:
  // Runs on the loop's thread: `risen` when the count went up, `count` the new number of
  // connections, or -1 when a disconnection came while none was counted.
  using CountHandler = std::function<void(bool risen, int count)>;

  RasCountWatcher(IRasConnections& ras, IEventLoop& loop) : ras_(ras), loop_(loop) {}
  ~RasCountWatcher() { Stop(); }
  RasCountWatcher(const RasCountWatcher&) = delete;
  RasCountWatcher& operator=(const RasCountWatcher&) = delete;

  // (Re)starts the worker; it reports the current count first.
  void Start(CountHandler handler);
  // Wakes the worker and waits until it has ended; afterwards nothing more is reported.
  void Stop();
  // The number of connections the worker counted last (0 before its first count).
  int LastCount() const { return lastCount_.load(); }

 private:
  void Run(IRasNotifier& notifier);
  // Sleeps, or returns false at once when stopping.
  bool Pause(std::chrono::milliseconds span);
  void Report(bool risen, int count);

  IRasConnections& ras_;
  IEventLoop& loop_;
  std::unique_ptr<IRasNotifier> notifier_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<int> lastCount_{0};
  // Shared with the tasks the worker posts, so a report that arrives after Stop() is dropped.
  std::shared_ptr<CountHandler> handler_;
};

}  // namespace ratimo
