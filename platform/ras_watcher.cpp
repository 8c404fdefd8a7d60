#include "platform/ras_watcher.h"

namespace ratimo {

using namespace std::chrono_literals;

void RasCountWatcher::Start(CountHandler handler) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  lastCount_ = 0;
  handler_ = std::make_shared<CountHandler>(std::move(handler));
  notifier_ = ras_.Subscribe();
  worker_ = std::thread([this, notifier = notifier_.get()] { Run(*notifier); });
}

void RasCountWatcher::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  notifier_->Stop();
  worker_.join();
  notifier_.reset();
  // Reports already posted find an empty handler and do nothing.
  *handler_ = nullptr;
  handler_.reset();
}

bool RasCountWatcher::Pause(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, span, [this] { return stopping_; });
}

void RasCountWatcher::Report(bool risen, int count) {
  loop_.Post([handler = handler_, risen, count] {
    if (*handler) (*handler)(risen, count);
  });
}

void RasCountWatcher::Run(IRasNotifier& notifier) {
  const bool registered = notifier.Registered();
  // Without announcements the count is polled.
  const auto waitTime = registered ? -1ms : 2000ms;
  int last = ras_.CountActive();
  lastCount_ = last;
  Report(false, last);
  for (;;) {
    const auto event = notifier.Wait(waitTime);
    if (event == IRasNotifier::Event::Stopped || event == IRasNotifier::Event::Failed) return;
    const bool disconnected = event == IRasNotifier::Event::Disconnected;
    int count = ras_.CountActive();
    // An announcement can come before the connection list shows the change.
    for (int retry = 0; registered && retry < 5 && count == last && !(disconnected && last == 0);
         ++retry) {
      if (!Pause(200ms)) return;
      count = ras_.CountActive();
    }
    // The count is stored before the report, so a client that asks right after the event
    // sees the new number.
    lastCount_ = count;
    if (count != last)
      Report(last < count, count);
    else if (disconnected && last == 0)
      Report(false, -1);
    last = count;
  }
}

}  // namespace ratimo
