#include "probe/ip/ip_stack.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/rawether/delivery_batch.h"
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

IpStack::Guard::Guard(IpStack& stack) : stack_(stack), lock_(LwipLock()) {}

IpStack::Guard::~Guard() {
  std::vector<std::function<void()>> tasks;
  tasks.swap(stack_.deferred_);
  lock_.unlock();
  for (auto& task : tasks) task();
}

bool IpStack::Guard::WaitUntil(std::chrono::steady_clock::time_point deadline,
                               const std::function<bool()>& done) {
  return stack_.waiters_.wait_until(lock_, deadline, done);
}

IpStack::~IpStack() { Deinit(); }

int IpStack::Init(const Config& config, IpSessionSender& sender) {
  if (OnWorker()) return 0;  // the worker cannot wait for its own end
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
  {
    std::lock_guard lock(queueMutex_);
    stop_ = false;
    inputDropped_ = 0;
  }
  try {
    worker_ = std::thread(&IpStack::Worker, this);
  } catch (const std::system_error&) {
    Deinit();
    return 0;
  }
  running_ = true;
  return 1;
}

int IpStack::Deinit() {
  running_ = false;
  {
    std::lock_guard lock(queueMutex_);
    stop_ = true;
    queue_.clear();
  }
  queueReady_.notify_all();
  if (worker_.joinable() && !OnWorker()) worker_.join();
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
  {
    std::lock_guard lock(queueMutex_);
    if (!running_ || stop_ || !datagram || queue_.size() >= kInputQueueLimit) {
      ++inputDropped_;
      return;
    }
    queue_.emplace_back(datagram->begin(), datagram->end());
  }
  // Woken while this thread still held the queue's lock, the worker would at once wait for it
  // again; and woken per datagram of a batch the link took up at once, it would take them one
  // by one: on one CPU each is a switch there and back.
  rawether::DeliveryBatch::Wake(queueReady_);
}

IpStack::Counters IpStack::Stats() const {
  Counters counters;
  {
    std::lock_guard lock(LwipLock());
    counters = counters_;
  }
  std::lock_guard lock(queueMutex_);
  counters.dropped += inputDropped_;
  return counters;
}

void IpStack::Worker() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto fast = start + kFastTimer, slow = start + kSlowTimer, reassembly = start + kReassemblyTimer;
  std::deque<std::vector<std::uint8_t>> batch;
  for (;;) {
    {
      std::unique_lock lock(queueMutex_);
      queueReady_.wait_until(lock, std::min(fast, slow), [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      batch.swap(queue_);
    }
    Guard guard(*this);
    for (const auto& datagram : batch) Deliver(datagram);
    batch.clear();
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
