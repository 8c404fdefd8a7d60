// The probe's TCP/IP stack: the one owner of lwIP in this process. It holds the PPP network
// interface, feeds received datagrams into IP input, drives the TCP timers and serialises every
// entry into lwIP (the link's receive side, its own worker thread, callers) under one lock.
//
// Received datagrams are queued and handed to lwIP by the worker thread, so the link's receive
// thread never waits for the stack lock: the PPP side may deliver while holding its own lock,
// and the stack sends through that same PPP side while holding the stack lock.
#pragma once
#include <lwip/netif.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "probe/ip/session_sender.h"

namespace ratimo::probe {

class IpStack {
 public:
  // Addresses in network byte order, as IPCP reported them; 0 = none.
  struct Config {
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t primaryDns = 0;
    std::uint32_t secondaryDns = 0;
  };

  struct Counters {
    std::uint64_t delivered = 0;  // datagrams handed to IP input
    std::uint64_t dropped = 0;    // malformed, arrived while stopped, or the queue was full
    std::uint64_t sent = 0;       // datagrams given to the sender
    std::uint64_t oversize = 0;   // output over the link MTU, not sent
  };

  static constexpr std::chrono::milliseconds kFastTimer{200};
  static constexpr std::chrono::milliseconds kSlowTimer{500};
  static constexpr std::chrono::milliseconds kReassemblyTimer{1000};
  static constexpr std::size_t kInputQueueLimit = 512;

  IpStack() = default;
  ~IpStack();
  IpStack(const IpStack&) = delete;
  IpStack& operator=(const IpStack&) = delete;

  // Builds the stack from nothing (a running one is torn down first): the interface with the
  // PPPoE link's MTU as the default route, the DNS servers, the worker thread. 1 started; 0 when the worker
  // cannot start, another IpStack of this process owns lwIP, or the call comes from a status
  // callback on the worker itself.
  int Init(const Config& config, IpSessionSender& sender);
  // Stops the worker, removes the interface (which aborts its connections) and forgets every
  // connection of this run. Always 0. From a callback on the worker the worker ends once the
  // callback returns, and the next Init or Deinit collects it.
  int Deinit();
  bool Running() const { return running_; }

  // A datagram from the link. Checked and queued; dropped while the stack is stopped.
  void Input(std::span<const std::uint8_t> received);

  Counters Stats() const;

  // Holds the lwIP lock for its lifetime. Tasks queued with AfterUnlock while any Guard of this
  // stack is held run on the releasing thread after the lock is released, so callbacks into
  // the caller's code never run inside the stack.
  class Guard {
   public:
    explicit Guard(IpStack& stack);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // Releases the lock while waiting; true when done() became true before the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

   private:
    IpStack& stack_;
    std::unique_lock<std::mutex> lock_;
  };

  // With a Guard held:
  void AfterUnlock(std::function<void()> task) { deferred_.push_back(std::move(task)); }
  void WakeWaiters() { waiters_.notify_all(); }
  const Config& Configuration() const { return config_; }

 private:
  static err_t NetifInit(struct netif* netif);
  static err_t NetifOutput(struct netif* netif, struct pbuf* p, const ip4_addr_t* next);
  err_t Send(struct pbuf* p);
  void Deliver(std::span<const std::uint8_t> datagram);
  void Worker();
  void ForgetConnections();
  bool OnWorker() const { return worker_.get_id() == std::this_thread::get_id(); }

  struct netif netif_ {};
  bool netifAdded_ = false;
  Config config_;
  IpSessionSender* sender_ = nullptr;
  std::vector<std::function<void()>> deferred_;
  std::condition_variable waiters_;
  Counters counters_;
  std::atomic<bool> running_{false};

  mutable std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool stop_ = false;
  std::uint64_t inputDropped_ = 0;
  std::thread worker_;
};

}  // namespace ratimo::probe
