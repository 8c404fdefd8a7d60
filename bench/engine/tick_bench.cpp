// One sampling tick per mode, with its heap allocations (goal: none). The dial-up source adds
// up N scripted links, as the counters over several PPP links do.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../../tests/engine/fake_host.h"
#include "engine/rate_engine.h"

namespace {
// Counts every call of the replaced global operator new in the process; relaxed ordering is enough
// because only the difference between two loads is read.
std::atomic<long> allocations{0};
}  // namespace

// Replaces the global operator new for the whole binary. A zero-size request asks malloc for one
// byte so that a non-null pointer still comes back.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both deletes must hand the memory back to free, since the replaced new takes it from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ratimo {
namespace {

class ScriptedLinks final : public CCounterSource {
 public:
  explicit ScriptedLinks(int links) : totals_(static_cast<std::size_t>(links), 0) {}
  // Each Collect adds 1500 to every link's total and sums them: with 16 links the sum is 24000
  // after the first call and 48000 after the second.
  bool Collect() override {
    sum_ = 0;
    for (auto& total : totals_) sum_ += (total += 1500);
    return true;
  }
  std::int32_t Value(int id) override {
    switch (id) {
      case CounterRxTotal:
      // Receive and send report the same sum; any other counter id gets 2727.
      case CounterTxTotal: return static_cast<std::int32_t>(sum_);
      default: return 2727;
    }
  }

 private:
  std::vector<std::uint32_t> totals_;
  std::uint32_t sum_ = 0;
};

void Tick(benchmark::State& state, std::int32_t mode) {
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  fake::FakeHost host(clock, loop);
  host.dataFolder = std::filesystem::temp_directory_path();
  host.adapters.lan = {fake::MakeAdapter("eth0", 0xC0A80002)};
  host.adapters.dvb = {fake::MakeAdapter("dvb0", 0, 3)};
  host.linkStats.links[3] = LinkCounters{};
  const int links = static_cast<int>(state.range(0));
  host.makeCounters = [links] { return std::make_unique<ScriptedLinks>(links); };
  host.ras.Connect("DSL");
  CRateEngine engine(host);
  if (engine.SetUp(mode, "") != ResultOk) state.SkipWithError("set-up failed");
  // One tick before counting keeps first-tick allocations out of the figure.
  engine.Tick();
  const long before = allocations.load();
  for (auto _ : state) {
    engine.Tick();
    // Moves link 3's receive counter on so that each tick sees new traffic.
    host.linkStats.links[3].rxBytes += 1000;
    benchmark::DoNotOptimize(engine.RxRate());
  }
  // Allocations per tick: 0 means the steady tick allocates nothing.
  state.counters["allocs/tick"] = static_cast<double>(allocations.load() - before) /
                                  static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(Tick, dialup, 1)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(Tick, lan, 2)->Arg(1);
BENCHMARK_CAPTURE(Tick, satellite, 3)->Arg(1)->Arg(16)->Arg(64);

}  // namespace
}  // namespace ratimo
