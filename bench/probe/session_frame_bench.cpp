// What one received session frame costs the probe once the link is up: the frame enters where
// the receive thread would hand it over (the PPPoE session check, the PPP engine and, for IP,
// the stack's worker thread and lwIP) and the answer leaves through the link's send. CPU is the
// whole process's (every thread) per frame; allocations count every malloc of the process.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/probe/ppp_peer_script.h"
#include "tests/probe_ip/packets.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<long> allocations{0};
}  // namespace

extern "C" void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

namespace ratimo::test {
namespace {

constexpr std::uint16_t kSession = 0x0bad;

// The in-memory link during the login; afterwards frames go straight into the probe's sink
// on the benchmark's thread and what the probe sends is only counted.
class TappedLink final : public rawether::IRawLink {
 public:
  struct Tap {
    std::atomic<bool> direct{false};
    std::atomic<long> sent{0};
    FrameSink sink;
  };
  TappedLink(std::shared_ptr<rawether::FakeLink> inner, Tap& tap) : inner_(std::move(inner)), tap_(tap) {}
  rawether::MacAddress Address() const override { return inner_->Address(); }
  std::string Description() const override { return inner_->Description(); }
  rawether::Carrier CarrierState() const override { return inner_->CarrierState(); }
  bool Send(std::span<const std::uint8_t> frame) override {
    if (!tap_.direct) return inner_->Send(frame);
    tap_.sent.fetch_add(1, std::memory_order_release);
    return true;
  }
  rawether::OpenError StartReceiving(FrameSink sink) override {
    tap_.sink = sink;
    return inner_->StartReceiving(std::move(sink));
  }
  void StopReceiving() override { inner_->StopReceiving(); }

 private:
  std::shared_ptr<rawether::FakeLink> inner_;
  Tap& tap_;
};

void IgnoreEvent(int, int, std::intptr_t) {}

void Configure(probe::ProbeLibrary& library, std::uint32_t code, std::uint32_t size = 0,
               const void* payload = nullptr) {
  PppConfigRequest request{code, size, payload};
  if (library.PppConfig(&request) != 0) throw std::runtime_error("configuration refused");
}

// A probe logged in with PAP on the scripted peer, IPCP open, the stack running on 10.64.0.2.
struct OpenLink : ProbeOnFakeLink {
  OpenLink() {
    library = std::make_unique<probe::ProbeLibrary>(
        clock,
        [this](const std::string&) {
          return rawether::OpenResult{std::make_unique<TappedLink>(link, tap), rawether::OpenError::kNone};
        },
        false);
    if (library->CheckInit(nullptr, "fake0", nullptr, 0) != 0) throw std::runtime_error("no adapter");
    record.sessionId = kSession;
    std::memcpy(record.acAddress, kAcMac.data(), 6);
    library->PppInit(IgnoreEvent);
    PapUserRecord account{};
    std::strcpy(account.user, "alice");
    std::strcpy(account.password, "secret");
    Configure(*library, PPP_CONFIG_WANT_PAP);
    Configure(*library, PPP_CONFIG_PAP_USER, sizeof account, &account);
    Configure(*library, PPP_CONFIG_IP_ADDRESS);
    {
      ScriptedPppPeer peer(*this, kSession, {});
      if (RunCall([this] { return library->PppRunTest(&record); }).first != 0)
        throw std::runtime_error("login failed");
    }
    if (library->InitIp({inet_addr("10.64.0.2"), inet_addr("255.255.255.255"), inet_addr("10.64.0.1"),
                         inet_addr("10.64.0.1"), 0}) != 1)
      throw std::runtime_error("the stack did not start");
    tap.direct = true;
  }
  ~OpenLink() {
    library->DeinitIp();
    library->PppDeinit();
    library->CheckDeInit();
  }

  // Hands `frame` to the probe and waits until it has sent `answers` frames in reply.
  void Receive(const Frame& frame, long answers) {
    const long before = tap.sent.load(std::memory_order_acquire);
    tap.sink(frame);
    while (tap.sent.load(std::memory_order_acquire) < before + answers) std::this_thread::yield();
  }

  TappedLink::Tap tap;
  PadxRecord record{};
};

OpenLink& Shared() {
  static OpenLink link;
  return link;
}

// PPP protocol 0x0021 with an ICMP echo request from the peer to us, `payload` bytes of data.
Frame PingFrame(std::size_t payload) {
  using namespace probe::test;
  const Bytes datagram = EchoRequest(Address("10.64.0.1"), Address("10.64.0.2"), 1, payload);
  Frame ppp = {0x00, 0x21};
  ppp.insert(ppp.end(), datagram.begin(), datagram.end());
  return SessionFrame(kSession, ppp);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `frame` through the probe per iteration, expecting `answers` frames back each time.
void PerFrame(benchmark::State& state, const Frame& frame, long answers) {
  OpenLink& link = Shared();
  for (int i = 0; i < 100; ++i) link.Receive(frame, answers);  // warm the stack's pools
  const long allocated = allocations.load();
  const double cpu = CpuSeconds();
  for (auto _ : state) link.Receive(frame, answers);
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations.load() - allocated) / frames;
  state.counters["cpu_us_per_frame"] = (CpuSeconds() - cpu) * 1e6 / frames;
  state.SetBytesProcessed(static_cast<std::int64_t>(frame.size()) * state.iterations());
}

void LcpEchoRequest(benchmark::State& state) {
  const Frame echo = {0xc0, 0x21, 0x09, 0x42, 0x00, 0x0c, 0x11, 0x22, 0x33, 0x44, 'p', 'i', 'n', 'g'};
  PerFrame(state, SessionFrame(kSession, echo), 1);
}
BENCHMARK(LcpEchoRequest)->UseRealTime();

void IcmpEchoThroughStack(benchmark::State& state) {
  PerFrame(state, PingFrame(static_cast<std::size_t>(state.range(0))), 1);
}
BENCHMARK(IcmpEchoThroughStack)->Arg(56)->Arg(1400)->UseRealTime();

void OtherSessionIgnored(benchmark::State& state) {
  const Frame echo = {0xc0, 0x21, 0x09, 0x42, 0x00, 0x08, 0x11, 0x22, 0x33, 0x44};
  PerFrame(state, SessionFrame(0x0999, echo), 0);
}
BENCHMARK(OtherSessionIgnored)->UseRealTime();

}  // namespace
}  // namespace ratimo::test
