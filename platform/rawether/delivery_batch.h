// Frames a link takes up in one go (one system call) are handed on one by one. A consumer that
// wakes another thread for each would have that thread run, where there is one CPU, before the
// rest of the batch is handed on: one switch there and back per frame. While a batch is open on
// the receiving thread, Wake only notes whom to wake, and each is woken once when it closes.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <vector>

namespace ratimo::rawether {

// Waiter: anything with notify_one(); it must outlive the batch it was noted in.
template <class Waiter>
class BasicDeliveryBatch {
 public:
  BasicDeliveryBatch() : outer_(current_) { current_ = this; }
  ~BasicDeliveryBatch() {
    current_ = outer_;
    for (Waiter* waiter : pending_) waiter->notify_one();
  }
  BasicDeliveryBatch(const BasicDeliveryBatch&) = delete;
  BasicDeliveryBatch& operator=(const BasicDeliveryBatch&) = delete;

  // Wakes `waiter` now, or when the batch open on this thread closes.
  static void Wake(Waiter& waiter) {
    if (!current_) {
      waiter.notify_one();
      return;
    }
    auto& pending = current_->pending_;
    if (std::find(pending.begin(), pending.end(), &waiter) == pending.end()) pending.push_back(&waiter);
  }

 private:
  inline static thread_local BasicDeliveryBatch* current_ = nullptr;
  BasicDeliveryBatch* outer_;
  std::vector<Waiter*> pending_;
};

using DeliveryBatch = BasicDeliveryBatch<std::condition_variable>;

}  // namespace ratimo::rawether
