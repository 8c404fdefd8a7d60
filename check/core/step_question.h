// A yes/no question a step's thread puts to the user, who answers on the window's thread. The
// step waits for the answer, but never past the step's abort: Abort() ends the wait at once
// with "no", a question the window has not shown by then is not shown at all, and an answer
// given after it is dropped. So a Stop or a closed wizard never waits on a question. One object
// serves one run of a step; the calls it hands to the window keep it alive.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ratimo::check {

class StepQuestion : public std::enable_shared_from_this<StepQuestion> {
 public:
  // Hands a call on to the window's thread (a queued call there).
  using ToWindow = std::function<void(std::function<void()> call)>;

  // The step's thread: `askUser` runs on the window's thread, handed there by `toWindow`; its
  // answer is returned. False when the step is aborted before or while it waits.
  bool Ask(const ToWindow& toWindow, std::function<bool()> askUser);
  // Any thread: the step is being stopped; this and every later question are answered "no".
  void Abort();

 private:
  void Show(const std::function<bool()>& askUser);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool aborted_ = false;
  bool answered_ = false;
  bool yes_ = false;
};

}  // namespace ratimo::check
