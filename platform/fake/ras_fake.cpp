/*
 * Simulates dial-up connections for tests: a list of active entry names and a flag for whether new
 * subscriptions register, both behind one mutex shared with every notifier. Each registered
 * notifier owns a queue and puts a weak reference to it in the shared list. Connect, Disconnect
 * and FailDial push one event into every live queue and wake all waiters. A notifier's Wait blocks
 * on the shared condition variable until its queue holds an event or Stop was called; the
 * notifiers' shared pointers keep the shared state alive after the FakeRas is gone.
 */
#include "platform/fake/ras_fake.h"

#include <algorithm>

namespace ratimo::fake {

struct FakeRas::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> active;
  bool registered = true;
  // One queue of announcements per subscription.
  std::vector<std::weak_ptr<std::deque<IRasNotifier::Event>>> queues;

  void Announce(IRasNotifier::Event event) {
    // Queues of destroyed notifiers are pruned before each announcement, so the list does not grow
    // with dead subscriptions.
    std::erase_if(queues, [](const auto& queue) { return queue.expired(); });
    for (const auto& weak : queues)
      if (auto queue = weak.lock()) queue->push_back(event);
    // One condition variable serves all notifiers, so each one wakes and rechecks its own queue.
    changed.notify_all();
  }
};

namespace {

class FakeNotifier final : public IRasNotifier {
 public:
  FakeNotifier(std::shared_ptr<FakeRas::Shared> shared, bool registered)
      : shared_(std::move(shared)),
        registered_(registered),
        queue_(std::make_shared<std::deque<Event>>()) {
    std::lock_guard lock(shared_->mutex);
    // An unregistered notifier's queue is never listed, so its Wait returns only on timeout or
    // Stop.
    if (registered_) shared_->queues.push_back(queue_);
  }

  bool Registered() const override { return registered_; }

  Event Wait(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(shared_->mutex);
    const auto ready = [this] { return stopped_ || !queue_->empty(); };
    // A negative timeout waits without limit.
    if (timeout.count() < 0)
      shared_->changed.wait(lock, ready);
    else if (!shared_->changed.wait_for(lock, timeout, ready))
      return Event::Timeout;
    // Stop wins over queued events: once stopped, every Wait returns Stopped and leaves the queue
    // untouched.
    if (stopped_) return Event::Stopped;
    const Event event = queue_->front();
    queue_->pop_front();
    return event;
  }

  void Stop() override {
    std::lock_guard lock(shared_->mutex);
    stopped_ = true;
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<FakeRas::Shared> shared_;
  const bool registered_;
  std::shared_ptr<std::deque<Event>> queue_;
  bool stopped_ = false;
};

}  // namespace

FakeRas::FakeRas() : shared_(std::make_shared<Shared>()) {}
FakeRas::~FakeRas() = default;

int FakeRas::CountActive() {
  std::lock_guard lock(shared_->mutex);
  return static_cast<int>(shared_->active.size());
}

std::vector<std::string> FakeRas::ActiveEntryNames() {
  std::lock_guard lock(shared_->mutex);
  return shared_->active;
}

std::unique_ptr<IRasNotifier> FakeRas::Subscribe() {
  bool registered;
  {
    std::lock_guard lock(shared_->mutex);
    // The flag is read at subscription time; a later SetRegistered does not change existing
    // notifiers.
    registered = shared_->registered;
  }
  return std::make_unique<FakeNotifier>(shared_, registered);
}

void FakeRas::Connect(const std::string& entryName) {
  std::lock_guard lock(shared_->mutex);
  shared_->active.push_back(entryName);
  shared_->Announce(IRasNotifier::Event::Connected);
}

void FakeRas::Disconnect(const std::string& entryName) {
  std::lock_guard lock(shared_->mutex);
  auto& active = shared_->active;
  // Only the first matching name is removed, and Disconnected is announced even when the name was
  // not active.
  if (auto it = std::find(active.begin(), active.end(), entryName); it != active.end())
    active.erase(it);
  shared_->Announce(IRasNotifier::Event::Disconnected);
}

void FakeRas::FailDial() {
  std::lock_guard lock(shared_->mutex);
  // Announces a disconnect without touching the active list.
  shared_->Announce(IRasNotifier::Event::Disconnected);
}

void FakeRas::SetRegistered(bool registered) {
  std::lock_guard lock(shared_->mutex);
  shared_->registered = registered;
}

void FakeRas::SetSilently(std::vector<std::string> entryNames) {
  std::lock_guard lock(shared_->mutex);
  // Replaces the list without announcing, so subscribers see nothing.
  shared_->active = std::move(entryNames);
}

}  // namespace ratimo::fake
