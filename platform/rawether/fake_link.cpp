/*
 * Provides an in-memory IRawLink for tests. Send records each frame and hands a copy to the peer
 * callback outside the lock, so the peer may call Deliver or Send. Deliver queues frames that one
 * receiver thread, started by StartReceiving, hands to the sink in order. A single mutex guards
 * all state, and the changes that waiters look at notify one condition variable so WaitDelivered
 * and WaitSent check again. FakeLinkDirectory hands out wrappers that forward to shared links.
 */
#include "platform/rawether/fake_link.h"

namespace ratimo::rawether {

FakeLink::FakeLink(MacAddress mac, std::string description) : mac_(mac), description_(std::move(description)) {}

FakeLink::~FakeLink() { StopReceiving(); }

Carrier FakeLink::CarrierState() const {
  std::lock_guard lock(mutex_);
  return carrier_;
}

bool FakeLink::Send(std::span<const std::uint8_t> frame) {
  Frame copy(frame.begin(), frame.end());
  Peer peer;
  {
    std::lock_guard lock(mutex_);
    // A refused frame is neither recorded nor shown to the peer.
    if (sendFails_ || frame.size() > kMaxFrameSize) return false;
    sent_.push_back(copy);
    // The peer is copied under the lock, so a concurrent SetPeer does not race the call below.
    peer = peer_;
  }
  changed_.notify_all();
  if (peer) peer(copy, *this);
  return true;
}

OpenError FakeLink::StartReceiving(FrameSink sink) {
  std::lock_guard lock(mutex_);
  // A second call while receiving keeps the first sink and still reports success.
  if (receiver_.joinable()) return OpenError::kNone;
  sink_ = std::move(sink);
  stop_ = false;
  receiver_ = std::thread([this] { Receive(); });
  return OpenError::kNone;
}

void FakeLink::StopReceiving() {
  {
    std::lock_guard lock(mutex_);
    if (!receiver_.joinable()) return;
    stop_ = true;
  }
  changed_.notify_all();
  // The join happens outside the lock, because Receive needs the mutex to see stop_ and to finish
  // a delivery.
  receiver_.join();
  std::lock_guard lock(mutex_);
  receiver_ = std::thread();
  // A restart must supply a sink again.
  sink_ = nullptr;
}

void FakeLink::SetPeer(Peer peer) {
  std::lock_guard lock(mutex_);
  peer_ = std::move(peer);
}

void FakeLink::SetCarrier(Carrier carrier) {
  std::lock_guard lock(mutex_);
  carrier_ = carrier;
}

void FakeLink::SetSendFails(bool fails) {
  std::lock_guard lock(mutex_);
  sendFails_ = fails;
}

void FakeLink::Deliver(Frame frame) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

void FakeLink::WaitDelivered() {
  std::unique_lock lock(mutex_);
  // Also returns when no receiver runs or it is stopping, so a queue that nobody drains cannot
  // block the test forever.
  changed_.wait(lock, [this] { return (queue_.empty() && !delivering_) || !receiver_.joinable() || stop_; });
}

std::vector<FakeLink::Frame> FakeLink::WaitSent(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return sent_.size() >= count; });
  return sent_;
}

std::vector<FakeLink::Frame> FakeLink::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void FakeLink::Receive() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // Stop wins over the queue: frames still queued are left undelivered.
    if (stop_) return;
    Frame frame = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    // The sink is copied and called without the lock, so it may Send, Deliver or read Sent on this
    // link.
    FrameSink sink = sink_;
    lock.unlock();
    sink(frame);
    lock.lock();
    // delivering_ kept WaitDelivered waiting while the last frame taken from the queue was still
    // inside the sink.
    delivering_ = false;
    changed_.notify_all();
  }
}

void FakeLinkDirectory::Add(const std::string& name, std::shared_ptr<FakeLink> link) {
  std::lock_guard lock(mutex_);
  links_.emplace_back(name, std::move(link));
}

LinkOpener FakeLinkDirectory::Opener() {
  // The lambda holds `this`, so the directory must outlive the opener. When a name was added
  // twice, the first entry wins.
  return [this](const std::string& name) -> OpenResult {
    std::lock_guard lock(mutex_);
    for (const auto& [known, link] : links_) {
      if (known != name) continue;
      // The caller owns what it opens; the directory keeps the link alive for the test.
      struct Borrowed final : IRawLink {
        std::shared_ptr<FakeLink> link;
        explicit Borrowed(std::shared_ptr<FakeLink> l) : link(std::move(l)) {}
        // Destroying the wrapper stops receiving on the shared link but leaves the link in the
        // directory.
        ~Borrowed() override { link->StopReceiving(); }
        MacAddress Address() const override { return link->Address(); }
        std::string Description() const override { return link->Description(); }
        Carrier CarrierState() const override { return link->CarrierState(); }
        bool Send(std::span<const std::uint8_t> f) override { return link->Send(f); }
        OpenError StartReceiving(FrameSink s) override { return link->StartReceiving(std::move(s)); }
        void StopReceiving() override { link->StopReceiving(); }
      };
      return {std::make_unique<Borrowed>(link), OpenError::kNone};
    }
    return {nullptr, OpenError::kNoSuchInterface};
  };
}

}  // namespace ratimo::rawether
