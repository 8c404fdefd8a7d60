/*
 * Tests the local-time helpers under the Berlin time zone, and the fake event loop on virtual
 * time. The time checks cover a spring DST change, a fixed epoch value and date comparison near
 * midnight. The loop checks show repeating and one-shot timers firing in time order as the clock
 * is advanced, and stopped timers going away. They also show posted tasks running first in, first
 * out, including tasks posted from inside a running task.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/virtual_time.h"
#include "platform/local_time.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

// The ctest environment sets TZ=Europe/Berlin.
TEST(LocalTime, DstChangesAreTheSystemsBusiness) {
  // 2024-03-31: clocks go from 02:00 CET to 03:00 CEST.
  auto before = FromLocalTime(2024, 3, 31, 1, 0, 0);
  auto after = FromLocalTime(2024, 3, 31, 4, 0, 0);
  ASSERT_TRUE(before && after);
  // From 01:00 to 04:00 local is three hours on the wall clock, but only two hours pass, because
  // 02:00 to 03:00 is skipped.
  EXPECT_EQ(*after - *before, 2 * 3600);
  // In winter Berlin is UTC+1, so local midnight on 1 January 2024 falls one hour before UTC
  // midnight.
  EXPECT_EQ(*FromLocalTime(2024, 1, 1), 1704063600);  // 2023-12-31 23:00 UTC
}

TEST(LocalTime, SameLocalDateComparesWholeDates) {
  auto jan15 = *FromLocalTime(2024, 1, 15, 12);
  auto feb15 = *FromLocalTime(2024, 2, 15, 12);
  auto jan15late = *FromLocalTime(2024, 1, 15, 23, 59, 59);
  auto jan16 = *FromLocalTime(2024, 1, 16, 0, 0, 0);
  EXPECT_FALSE(SameLocalDate(jan15, feb15));  // same day of month, other month
  EXPECT_TRUE(SameLocalDate(jan15, jan15late));
  // These two times are one second apart but fall on different local dates.
  EXPECT_FALSE(SameLocalDate(jan15late, jan16));
}

TEST(VirtualEventLoop, TimersFireAtTheirTimesAndStop) {
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  std::vector<std::int64_t> fired;
  const auto start = clock.MonotonicMs();
  // A repeating 550 ms timer, then a one-shot 1000 ms timer. Advancing 1650 ms fires them in time
  // order: 550, the one-shot (-1) at 1000, then 1100 and 1650.
  auto id = loop.StartTimer(550ms, true, [&] { fired.push_back(clock.MonotonicMs() - start); });
  loop.StartTimer(1000ms, false, [&] { fired.push_back(-1); });
  loop.Advance(1650ms);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{550, -1, 1100, 1650}));
  loop.StopTimer(id);
  loop.Advance(2000ms);
  EXPECT_EQ(fired.size(), 4u);
  // The one-shot has already fired and the repeating timer was stopped, so no timers remain.
  EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST(VirtualEventLoop, PostedTasksRunInOrderAndMayPostMore) {
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  std::vector<int> order;
  loop.Post([&] {
    order.push_back(1);
    // A task posted from inside a running task runs in the same RunPending call, but after the
    // tasks already queued.
    loop.Post([&] { order.push_back(3); });
  });
  loop.Post([&] { order.push_back(2); });
  loop.RunPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace ratimo
