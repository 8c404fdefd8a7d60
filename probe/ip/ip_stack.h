// The probe's TCP/IP stack: the one owner of lwIP in this process. It holds the PPP network
// interface, feeds received datagrams into IP input, drives the TCP timers and serialises every
// entry into lwIP (the link's receive side, its own timer thread, callers) under one lock.
//
// A received datagram enters lwIP on the thread that hands it over (the link's receive thread),
// so the acknowledgements it causes leave from there too: handing each batch to another thread
// cost a switch there and back, and where switches are trapped (a virtual machine) that bounded
// the download rate. The PPP side therefore hands datagrams on with none of its own locks held
// (the stack sends through it while holding the stack lock). A datagram handed over by a thread
// that already holds the stack lock (a peer answering inside a send) enters before that thread
// lets the lock go.
#pragma once
#include <lwip/netif.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
    std::uint64_t dropped = 0;    // malformed, arrived while stopped, or no buffer for it
    std::uint64_t sent = 0;       // datagrams given to the sender
    std::uint64_t oversize = 0;   // output over the link MTU, not sent
  };

  static constexpr std::chrono::milliseconds kFastTimer{200};
  static constexpr std::chrono::milliseconds kSlowTimer{500};
  static constexpr std::chrono::milliseconds kReassemblyTimer{1000};

  IpStack() = default;
  ~IpStack();
  IpStack(const IpStack&) = delete;
  IpStack& operator=(const IpStack&) = delete;

  // Builds the stack from nothing (a running one is torn down first): the interface with the
  // PPPoE link's MTU as the default route, the DNS servers, the timer thread. 1 started; 0 when
  // the timer thread cannot start, another IpStack of this process owns lwIP, or the call comes
  // from a callback on the timer thread itself.
  int Init(const Config& config, IpSessionSender& sender);
  // Stops the timer thread, removes the interface (which aborts its connections) and forgets
  // every connection of this run. Always 0. From a callback on the timer thread that thread ends
  // once the callback returns, and the next Init or Deinit collects it.
  int Deinit();
  bool Running() const { return running_; }

  // A datagram from the link: checked and handed to IP input on this thread (or held until
  // this thread lets the stack lock go, when it holds it); dropped while the stack is stopped.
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
  void DeliverHeld();
  void RunTimers(std::uint64_t generation);
  void ForgetConnections();
  bool OnTimerThread() const;

  struct netif netif_ {};
  bool netifAdded_ = false;
  Config config_;
  IpSessionSender* sender_ = nullptr;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::vector<std::uint8_t>> held_;  // handed over by the thread holding the lock
  std::condition_variable waiters_;
  Counters counters_;
  std::atomic<bool> running_{false};

  mutable std::mutex timerMutex_;
  std::condition_variable timerWake_;
  std::uint64_t generation_ = 0;  // each Deinit ends the timer thread of the run before it
  std::thread timerThread_;
};

}  // namespace ratimo::probe
