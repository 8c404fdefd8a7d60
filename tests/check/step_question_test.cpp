// A question from a step's thread to the user: the answer comes from the window's thread, and
// the step's abort ends the wait at once, whether the window has shown the question yet or not.
#include "check/core/step_question.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <thread>

namespace ratimo::check {
namespace {

// The window's thread, as a queue of handed-over calls that the test runs itself.
class FakeWindow {
 public:
  StepQuestion::ToWindow Poster() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
      posted_.notify_all();
    };
  }
  // Waits until a call was handed over and takes it.
  std::function<void()> Take() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return !calls_.empty(); });
    auto call = std::move(calls_.front());
    calls_.pop_front();
    return call;
  }
  bool Empty() {
    std::lock_guard lock(mutex_);
    return calls_.empty();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

enum class StopAt { Never, BeforeAsking, BeforeShown, WhileShown };

TEST(StepQuestion, TheUsersAnswerOrTheStepsStopEndsTheWait) {
  struct Case {
    const char* name;
    StopAt stop;
    bool userSays;
    bool answer;
    bool shown;
  };
  const Case cases[] = {
      {"yes", StopAt::Never, true, true, true},
      {"no", StopAt::Never, false, false, true},
      {"stopped before the question", StopAt::BeforeAsking, true, false, false},
      // The wizard closed in the gap before the window got to the question: it never shows.
      {"stopped before the window showed it", StopAt::BeforeShown, true, false, false},
      // The step goes on at once; the answer given later counts for nothing.
      {"stopped while it is shown", StopAt::WhileShown, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto question = std::make_shared<StepQuestion>();
    FakeWindow window;
    bool shown = false;
    std::optional<bool> answer;
    std::thread step;
    const auto askUser = [&] {
      shown = true;
      if (c.stop == StopAt::WhileShown) {
        question->Abort();
        step.join();  // the step's wait ended while the question is still open
      }
      return c.userSays;
    };
    if (c.stop == StopAt::BeforeAsking) question->Abort();
    step = std::thread([&] { answer = question->Ask(window.Poster(), askUser); });
    if (c.stop == StopAt::BeforeAsking) {
      step.join();
      EXPECT_TRUE(window.Empty()) << "nothing handed to the window";
    } else {
      const auto call = window.Take();
      if (c.stop == StopAt::BeforeShown) {
        question->Abort();
        step.join();
      }
      call();
      if (step.joinable()) step.join();
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace ratimo::check
