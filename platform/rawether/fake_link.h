// An in-memory link for tests: it records what is sent, lets a scripted peer answer, and
// delivers frames on its own receive thread in the order they were queued.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rawether/raw_link.h"

namespace ratimo::rawether {

class FakeLink final : public IRawLink {
 public:
  using Frame = std::vector<std::uint8_t>;
  // Called on the sender's thread for every frame sent; may Deliver() answers.
  using Peer = std::function<void(const Frame& sent, FakeLink& link)>;

  explicit FakeLink(MacAddress mac = {0x02, 0, 0, 0, 0, 0x01}, std::string description = "fake");
  ~FakeLink() override;

  MacAddress Address() const override { return mac_; }
  std::string Description() const override { return description_; }
  Carrier CarrierState() const override;
  bool Send(std::span<const std::uint8_t> frame) override;
  OpenError StartReceiving(FrameSink sink) override;
  void StopReceiving() override;

  void SetPeer(Peer peer);
  void SetCarrier(Carrier carrier);
  void SetSendFails(bool fails);
  // Queues a frame for the receive thread.
  void Deliver(Frame frame);
  // Blocks until every queued frame has reached the sink.
  void WaitDelivered();
  // Blocks until `count` frames were sent or `limit` passed; returns what was sent.
  std::vector<Frame> WaitSent(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::vector<Frame> Sent() const;

 private:
  void Receive();

  const MacAddress mac_;
  const std::string description_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Carrier carrier_ = Carrier::kUp;
  bool sendFails_ = false;
  Peer peer_;
  FrameSink sink_;
  std::deque<Frame> queue_;
  bool delivering_ = false;
  bool stop_ = false;
  std::vector<Frame> sent_;
  std::thread receiver_;
};

// Opens FakeLinks by name for code that takes a LinkOpener; unknown names fail like the real one.
class FakeLinkDirectory {
 public:
  void Add(const std::string& name, std::shared_ptr<FakeLink> link);
  LinkOpener Opener();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<FakeLink>>> links_;
};

}  // namespace ratimo::rawether
