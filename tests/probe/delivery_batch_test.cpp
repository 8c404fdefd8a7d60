// Wakes during a batch of received frames: each waiter once, when the batch closes; outside a
// batch at once; a batch opened inside another wakes its own waiters as it closes.
#include "platform/rawether/delivery_batch.h"

#include <gtest/gtest.h>

#include <thread>

namespace ratimo::rawether {
namespace {

struct CountingWaiter {
  void notify_one() { ++woken; }
  int woken = 0;
};
using Batch = BasicDeliveryBatch<CountingWaiter>;

TEST(DeliveryBatch, WaitersAreWokenOnceWhenTheBatchCloses) {
  CountingWaiter stack, other;
  Batch::Wake(stack);
  EXPECT_EQ(stack.woken, 1) << "no batch open: at once";
  {
    const Batch batch;
    for (int frame = 0; frame < 5; ++frame) Batch::Wake(stack);
    Batch::Wake(other);
    EXPECT_EQ(stack.woken, 1);
    EXPECT_EQ(other.woken, 0);
  }
  EXPECT_EQ(stack.woken, 2);
  EXPECT_EQ(other.woken, 1);
}

TEST(DeliveryBatch, AnInnerBatchWakesItsOwnAndAnotherThreadIsNotHeldBack) {
  CountingWaiter outer, inner, elsewhere;
  {
    const Batch batch;
    Batch::Wake(outer);
    {
      const Batch nested;
      Batch::Wake(inner);
    }
    EXPECT_EQ(inner.woken, 1);
    EXPECT_EQ(outer.woken, 0);
    std::thread([&] { Batch::Wake(elsewhere); }).join();
    EXPECT_EQ(elsewhere.woken, 1) << "a batch holds back only its own thread's wakes";
  }
  EXPECT_EQ(outer.woken, 1);
}

}  // namespace
}  // namespace ratimo::rawether
