/*
 * Implements the scripted machine parts a test drives directly. ScriptedRas keeps the names of
 * active entries and, while holding its mutex, pushes each Connected or Disconnected event into
 * every subscribed Notifier; the watcher's thread then takes those events out in order through
 * Wait. ScriptedCapture owns one running record, started at the virtual wall clock and named after
 * the adapter; Snapshot swaps it for a fresh record and FinalRecord gives it up. MemoryVolumeLog
 * keeps stored and preview records in vectors, but only while it is enabled. FakeHost builds
 * counter and capture sources from its public fields and keeps a pointer to the last of each, so a
 * test can script them.
 */
#include "fake_host.h"

#include <algorithm>

namespace ratimo::fake {

// One subscription: a queue of events that ScriptedRas fills and Wait drains, guarded by its own
// mutex rather than the ras's.
class ScriptedRas::Notifier final : public IRasNotifier {
 public:
  Notifier(ScriptedRas& ras, bool registered) : ras_(ras), registered_(registered) {}
  // Unregisters under the ras's mutex, the same one Announce runs under, so no event is ever
  // pushed into a notifier that is being destroyed.
  ~Notifier() override {
    std::lock_guard lock(ras_.mutex_);
    std::erase(ras_.notifiers_, this);
  }
  bool Registered() const override { return registered_; }
  Event Wait(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return stopped_ || !events_.empty(); };
    // A negative timeout waits with no limit; otherwise, if the queue is still empty at the
    // deadline, Wait returns Timeout.
    if (timeout.count() < 0)
      changed_.wait(lock, ready);
    else if (!changed_.wait_for(lock, timeout, ready))
      return Event::Timeout;
    // Stop takes priority over queued events: once stopped, Wait returns Stopped even if events
    // remain in the queue.
    if (stopped_) return Event::Stopped;
    Event event = events_.front();
    events_.pop_front();
    return event;
  }
  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    changed_.notify_all();
  }
  void Push(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    changed_.notify_all();
  }

 private:
  ScriptedRas& ras_;
  const bool registered_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  bool stopped_ = false;
};

int ScriptedRas::CountActive() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(active_.size());
}

std::vector<std::string> ScriptedRas::ActiveEntryNames() {
  std::lock_guard lock(mutex_);
  return active_;
}

std::unique_ptr<IRasNotifier> ScriptedRas::Subscribe() {
  auto notifier = std::make_unique<Notifier>(*this, registered);
  std::lock_guard lock(mutex_);
  notifiers_.push_back(notifier.get());
  return notifier;
}

void ScriptedRas::Announce(IRasNotifier::Event event) {
  // Each caller holds mutex_, which also guards notifiers_ against a subscription being added or
  // removed during the loop.
  for (Notifier* notifier : notifiers_) notifier->Push(event);
}

void ScriptedRas::Connect(const std::string& name) {
  std::lock_guard lock(mutex_);
  active_.push_back(name);
  Announce(IRasNotifier::Event::Connected);
}

void ScriptedRas::Disconnect(const std::string& name) {
  std::lock_guard lock(mutex_);
  std::erase(active_, name);
  Announce(IRasNotifier::Event::Disconnected);
}

void ScriptedRas::FailDial() {
  std::lock_guard lock(mutex_);
  // Only an event is sent: no entry was added, so CountActive and ActiveEntryNames stay as they
  // were.
  Announce(IRasNotifier::Event::Disconnected);
}

std::unique_ptr<CConnectionInfo> ScriptedCapture::NewRecord() {
  auto fresh = std::make_unique<CConnectionInfo>();
  // The start comes from the virtual wall clock, so clock must be set before Open;
  // NewCaptureSource sets it.
  fresh->start = clock->WallSeconds();
  fresh->name = adapter_.description;
  return fresh;
}

int ScriptedCapture::Open(const AdapterInfo& adapter) {
  // A scripted failure returns before anything changes: the source is not running and has no
  // record.
  if (openResult != 0) return openResult;
  adapter_ = adapter;
  running = true;
  record = NewRecord();
  return 0;
}

std::optional<CConnectionInfo> ScriptedCapture::RecordCopy() {
  if (!record) return std::nullopt;
  return *record;
}

std::unique_ptr<CConnectionInfo> ScriptedCapture::Snapshot() {
  // A fresh record is in place as soon as the old one is handed out, so RecordStart and RecordCopy
  // keep answering after a cut.
  auto taken = std::move(record);
  record = NewRecord();
  return taken;
}

std::unique_ptr<CConnectionInfo> ScriptedCapture::FinalRecord() {
  running = false;
  rxRate = txRate = 0;
  // Leaves record empty, so RecordStart then gives 0 and RecordCopy gives nullopt.
  return std::move(record);
}

bool MemoryVolumeLog::Open(const std::filesystem::path&,
                           const std::optional<std::filesystem::path>&) {
  ++opens;
  return openOk;
}

bool MemoryVolumeLog::Add(const CConnectionInfo& record) {
  // While disabled, the record is dropped but success is still reported.
  if (enabled_) finished.push_back(record);
  return true;
}

bool MemoryVolumeLog::Preview(const CConnectionInfo& record) {
  if (enabled_) previews.push_back(record);
  return true;
}

bool MemoryVolumeLog::RewritePages() {
  // Only counts the call; no page is produced.
  ++emptyPreviews;
  return true;
}

bool MemoryVolumeLog::ReadPages(std::string* frame, std::string* month, std::string* day) {
  // Null pointers are skipped; the day text is the combined count of stored and preview records.
  if (day) *day = "day:" + std::to_string(finished.size() + previews.size());
  if (month) *month = "month";
  if (frame) *frame = "frame";
  return true;
}

std::optional<LinkCounters> ScriptedLinkStats::Read(int ifIndex) {
  auto it = links.find(ifIndex);
  if (it == links.end()) return std::nullopt;
  return it->second;
}

DialupSetup FakeHost::SetUpDialupCounters() {
  DialupSetup setup;
  setup.result = dialupResult;
  setup.errorText = dialupText;
  // Reset on every call, so it stays null when makeCounters builds the source or when no source is
  // made at all.
  counters = nullptr;
  if (makeCounters) {
    setup.source = makeCounters();
  } else if (dialupResult == 0 || dialupSourceOnFailure) {
    auto source = std::make_unique<ScriptedCounters>();
    counters = source.get();
    setup.source = std::move(source);
  }
  return setup;
}

std::unique_ptr<CCaptureSource> FakeHost::NewCaptureSource() {
  auto source = std::make_unique<ScriptedCapture>();
  source->clock = &clock_;
  source->openResult = captureOpenResult;
  source->errorText = captureErrorText;
  capture = source.get();
  ++captureSources;
  return source;
}

AdapterInfo MakeAdapter(const std::string& name, std::uint32_t address, int ifIndex) {
  AdapterInfo adapter;
  adapter.serviceName = name;
  // The "Adapter " prefix is what the fixture's ShownConnection uses to tell adapter records from
  // the dial-up one.
  adapter.description = "Adapter " + name;
  adapter.captureDevice = name;
  adapter.ifIndex = ifIndex;
  // The given address with a /24 mask.
  adapter.SetAddress(address, 0xFFFFFF00);
  return adapter;
}

}  // namespace ratimo::fake
