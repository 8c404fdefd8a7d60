// What a library needs of its host's event loop: run a task later on the loop's thread, and
// single-shot or repeating timers. The service adapts its Qt loop to this; tests use the
// virtual loop; ThreadEventLoop is a plain one for programs without Qt.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace ratimo {

class IEventLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint32_t;  // 0 is never a valid timer

  virtual ~IEventLoop() = default;
  // Any thread: `task` runs on the loop's thread, in posting order.
  virtual void Post(Task task) = 0;
  // Loop thread only.
  virtual TimerId StartTimer(std::chrono::milliseconds interval, bool repeating, Task task) = 0;
  virtual void StopTimer(TimerId id) = 0;
};

}  // namespace ratimo
