// The auto-hidden bar on the virtual clock.
#include <gtest/gtest.h>

#include "platform/fake/virtual_time.h"
#include "ui/core/bar_motion.h"

namespace ratimo::ui {
namespace {

using namespace std::chrono_literals;

class BarMotionTest : public ::testing::Test {
 protected:
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop{clock};
  // The callback reads this member, so assigning a new value changes what BarMotion sees at its
  // next check.
  BarMotion::Pointer pointer{500, 100, false};
  std::vector<Rect> moves;
  // Every rect BarMotion moves the bar to is appended, so a test can count moves and see the last
  // one.
  BarMotion motion{loop, clock, [this] { return pointer; }, [this](const Rect& r) { moves.push_back(r); }, {4, 4}};
  const Rect shown{0, 738, 1024, 768}, hidden{0, 766, 1024, 796};
};

TEST_F(BarMotionTest, HidesAtTheNextCheckAndSlidesFor400Ms) {
  motion.Dock(shown, hidden, true);
  EXPECT_EQ(moves.back(), shown);
  loop.Advance(399ms);
  EXPECT_FALSE(motion.hidden());
  // The first check, at 400 ms, finds the cursor away and starts the slide.
  loop.Advance(1ms);  // the check
  EXPECT_TRUE(motion.hidden());
  loop.Advance(200ms);
  EXPECT_NE(motion.place(), hidden);
  EXPECT_GT(motion.place().top, shown.top);
  loop.Advance(200ms);
  EXPECT_EQ(motion.place(), hidden);
  const auto count = moves.size();
  loop.Advance(2000ms);
  EXPECT_EQ(moves.size(), count);  // at rest nothing moves
}

TEST_F(BarMotionTest, StaysWhileActiveOrTheCursorIsNear) {
  motion.Dock(shown, hidden, true);
  pointer = {500, 735, false};
  // y 735 lies within the bar's near zone, so no check hides it.
  loop.Advance(2000ms);
  EXPECT_FALSE(motion.hidden());
  pointer = {500, 100, true};
  loop.Advance(2000ms);
  EXPECT_FALSE(motion.hidden());
}

TEST_F(BarMotionTest, CursorOverTheHiddenBarBringsItBackWithin400Ms) {
  motion.Dock(shown, hidden, true);
  // 400 ms to the check plus 400 ms of slide leave it fully hidden by 1000 ms.
  loop.Advance(1000ms);
  ASSERT_EQ(motion.place(), hidden);
  pointer = {500, 767, false};
  motion.PointerEntered();
  loop.Advance(400ms);
  EXPECT_EQ(motion.place(), shown);
  EXPECT_FALSE(motion.hidden());
}

TEST_F(BarMotionTest, WithoutAutoHideTheBarNeverMoves) {
  motion.Dock(shown, hidden, false);
  motion.Deactivated();
  loop.Advance(3000ms);
  // Dock moved it once to shown; deactivating without auto-hide adds no move.
  EXPECT_EQ(moves, std::vector<Rect>{shown});
}

}  // namespace
}  // namespace ratimo::ui
