// The service's Qt event loop as the engine library sees it. The library's timer tasks are its
// own code: once the service has stopped a timer they must be gone before the library is
// unloaded, which happens after the loop has stopped, where a deferred delete never runs.
#include "service/program/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace ratimo {
namespace {

using namespace std::chrono_literals;

class QtEventLoopTest : public ::testing::Test {
 protected:
  int argc_ = 1;
  char name_[8] = "vrxsvc";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  QtEventLoop loop_;
};

TEST_F(QtEventLoopTest, AStoppedTimerDropsItsTaskAtOnceWithoutTheLoopRunning) {
  auto owner = std::make_shared<int>(0);
  for (bool repeating : {false, true}) {
    const auto id = loop_.StartTimer(1h, repeating, [owner] {});
    ASSERT_EQ(owner.use_count(), 2);
    loop_.StopTimer(id);
    EXPECT_EQ(owner.use_count(), 1) << (repeating ? "repeating" : "single-shot");
  }
}

TEST_F(QtEventLoopTest, TasksThatStopTheirOwnTimerRunOnceAndAreDropped) {
  auto owner = std::make_shared<int>(0);
  int singleRuns = 0, repeatingRuns = 0;
  loop_.StartTimer(1ms, false, [owner, &singleRuns] { ++singleRuns; });
  IEventLoop::TimerId repeating = 0;
  repeating = loop_.StartTimer(1ms, true, [this, owner, &repeating, &repeatingRuns] {
    ++repeatingRuns;
    loop_.StopTimer(repeating);
  });
  loop_.StartTimer(50ms, false, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(singleRuns, 1);
  EXPECT_EQ(repeatingRuns, 1);
  EXPECT_EQ(owner.use_count(), 1);
}

}  // namespace
}  // namespace ratimo
