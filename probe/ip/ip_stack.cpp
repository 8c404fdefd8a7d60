#include "probe/ip/ip_stack.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "probe/ip/ipv4_datagram.h"
#include "probe/ip/lwip.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {
namespace {

// lwIP keeps its state in globals, so its lock is process-wide too.
std::mutex& LwipLock() {
  static std::mutex lock;
  return lock;
}

// The stack that owns lwIP's interface and timers now; guarded by LwipLock().
IpStack* owner = nullptr;

// Whether this thread holds LwipLock(): input it hands over then waits until it lets go.
thread_local bool holdingLock = false;

void InitLwipOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // lwIP draws its first local port from rand(): without a seed every run would use the
    // same one and meet the previous run's connection state at the server.
    std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid()));
    lwip_init();
  });
}

ip4_addr_t Ip4(std::uint32_t networkOrder) {
  ip4_addr_t address;
  address.addr = networkOrder;
  return address;
}

}  // namespace

IpStack::Guard::Guard(IpStack& stack) : stack_(stack), lock_(LwipLock()) { holdingLock = true; }

IpStack::Guard::~Guard() {
  stack_.DeliverHeld();
  std::vector<std::function<void()>> tasks;
  tasks.swap(stack_.deferred_);
  holdingLock = false;
  lock_.unlock();
  for (auto& task : tasks) task();
}

bool IpStack::Guard::WaitUntil(std::chrono::steady_clock::time_point deadline,
                               const std::function<bool()>& done) {
  stack_.DeliverHeld();  // what is awaited may be among it
  holdingLock = false;
  const bool reached = stack_.waiters_.wait_until(lock_, deadline, done);
  holdingLock = true;
  return reached;
}

IpStack::~IpStack() { Deinit(); }

int IpStack::Init(const Config& config, IpSessionSender& sender) {
  if (OnTimerThread()) return 0;  // the timer thread cannot wait for its own end
  Deinit();
  InitLwipOnce();
  {
    Guard guard(*this);
    if (owner != nullptr) return 0;
    const ip4_addr_t address = Ip4(config.address), netmask = Ip4(config.netmask),
                     gateway = Ip4(config.gateway);
    if (!netif_add(&netif_, &address, &netmask, &gateway, this, &IpStack::NetifInit, ip4_input)) return 0;
    owner = this;
    netifAdded_ = true;
    netif_set_default(&netif_);
    netif_set_link_up(&netif_);
    netif_set_up(&netif_);
    config_ = config;
    sender_ = &sender;
    counters_ = {};
  }
  try {
    std::lock_guard lock(timerMutex_);
    timerThread_ = std::thread(&IpStack::RunTimers, this, generation_);
  } catch (const std::system_error&) {
    Deinit();
    return 0;
  }
  running_ = true;
  return 1;
}

int IpStack::Deinit() {
  running_ = false;
  // Two callers may take the stack down at once (a status callback on the receive thread and
  // the caller it reports to): one of them joins the timer thread.
  std::thread ending;
  {
    std::lock_guard lock(timerMutex_);
    ++generation_;
    if (timerThread_.get_id() != std::this_thread::get_id()) ending = std::move(timerThread_);
  }
  timerWake_.notify_all();
  if (ending.joinable()) ending.join();
  Guard guard(*this);
  if (netifAdded_) {
    netif_remove(&netif_);
    netifAdded_ = false;
    ForgetConnections();
    owner = nullptr;
  }
  sender_ = nullptr;
  WakeWaiters();
  return 0;
}

// Connections that outlived the interface (time-wait, or bound elsewhere) belong to the old run:
// a rebuilt stack starts without them.
void IpStack::ForgetConnections() {
  while (tcp_active_pcbs) tcp_abort(tcp_active_pcbs);
  while (tcp_tw_pcbs) tcp_abort(tcp_tw_pcbs);
}

void IpStack::Input(std::span<const std::uint8_t> received) {
  const auto datagram = ipv4::CheckDatagram(received);
  if (holdingLock) {  // a peer answering inside this thread's send: the lock is ours already
    if (datagram) held_.emplace_back(datagram->begin(), datagram->end());
    else ++counters_.dropped;
    return;
  }
  Guard guard(*this);
  if (datagram) Deliver(*datagram);
  else ++counters_.dropped;
}

void IpStack::DeliverHeld() {
  while (!held_.empty()) {
    const auto batch = std::exchange(held_, {});
    for (const auto& datagram : batch) Deliver(datagram);
  }
}

IpStack::Counters IpStack::Stats() const {
  std::lock_guard lock(LwipLock());
  return counters_;
}

bool IpStack::OnTimerThread() const {
  std::lock_guard lock(timerMutex_);
  return timerThread_.get_id() == std::this_thread::get_id();
}

void IpStack::RunTimers(std::uint64_t generation) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto fast = start + kFastTimer, slow = start + kSlowTimer, reassembly = start + kReassemblyTimer;
  for (;;) {
    {
      std::unique_lock lock(timerMutex_);
      if (timerWake_.wait_until(lock, std::min({fast, slow, reassembly}), [&] { return generation_ != generation; }))
        return;
    }
    Guard guard(*this);
    const auto now = Clock::now();
    if (now >= fast) {
      tcp_fasttmr();
      fast = now + kFastTimer;
    }
    if (now >= slow) {
      tcp_slowtmr();
      slow = now + kSlowTimer;
    }
    if (now >= reassembly) {
      ip_reass_tmr();  // frees fragments that never completed
      reassembly = now + kReassemblyTimer;
    }
  }
}

void IpStack::Deliver(std::span<const std::uint8_t> datagram) {
  if (!running_ || !netifAdded_) {
    ++counters_.dropped;
    return;
  }
  // PBUF_RAM: the packaged library's pool elements are smaller than what PBUF_POOL fills.
  struct pbuf* p = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(datagram.size()), PBUF_RAM);
  if (!p) {
    ++counters_.dropped;
    return;
  }
  pbuf_take(p, datagram.data(), static_cast<u16_t>(datagram.size()));
  ++counters_.delivered;
  if (netif_.input(p, &netif_) != ERR_OK) pbuf_free(p);
}

err_t IpStack::NetifInit(struct netif* netif) {
  netif->name[0] = 'p';
  netif->name[1] = 'p';
  netif->mtu = wire::pppoe::kPppMtu;  // the SYN then offers MSS 1452
  netif->output = &IpStack::NetifOutput;  // point to point: no ARP, no link output
  return ERR_OK;
}

err_t IpStack::NetifOutput(struct netif* netif, struct pbuf* p, const ip4_addr_t*) {
  return static_cast<IpStack*>(netif->state)->Send(p);
}

err_t IpStack::Send(struct pbuf* p) {
  if (p->tot_len > wire::pppoe::kPppMtu) {
    ++counters_.oversize;
    return ERR_OK;
  }
  if (!sender_) return ERR_IF;
  ++counters_.sent;
  if (!p->next) {
    sender_->SendDatagram({static_cast<const std::uint8_t*>(p->payload), p->len});
    return ERR_OK;
  }
  std::array<std::uint8_t, wire::pppoe::kPppMtu> copy;
  pbuf_copy_partial(p, copy.data(), p->tot_len, 0);
  sender_->SendDatagram(std::span<const std::uint8_t>(copy).first(p->tot_len));
  return ERR_OK;
}

}  // namespace ratimo::probe
