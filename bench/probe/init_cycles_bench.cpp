// The exported functions opened and closed again and again on a veth in a rig namespace: the
// adapter (DSL2CheckInit/DSL2CheckDeInit), the PPP engine (PPPInit/PPPDeinit) and the TCP/IP
// stack (init_ip/deinit_ip). After the cycles the process must hold the same descriptors and
// threads as after the first one; the heap in use is shown beside them. Needs root.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "lineprobe3.h"
#include "tests/rig/rig.h"

namespace ratimo::probe {
namespace {

double Entries(const char* folder) {
  return static_cast<double>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

void Discovered(PadxRecord*) {}
void Event(int, int, std::intptr_t) {}

// Wall time of each pair of calls over all cycles, in seconds.
struct StepTimes {
  double adapter = 0, ppp = 0, ip = 0;
};

double Since(std::chrono::steady_clock::time_point& mark) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

void OneCycle(StepTimes& times) {
  auto mark = std::chrono::steady_clock::now();
  char description[80];
  if (DSL2CheckInit(Discovered, "eth0", description, sizeof description) != 0)
    throw std::runtime_error("DSL2CheckInit failed");
  double adapter = Since(mark);
  if (PPPInit(Event) != 0) throw std::runtime_error("PPPInit failed");
  double ppp = Since(mark);
  if (init_ip(inet_addr("10.64.0.2"), inet_addr("255.255.255.255"), inet_addr("10.64.0.1"), inet_addr("10.64.0.1"),
              0) != 1)  // 1: the stack runs
    throw std::runtime_error("init_ip failed");
  deinit_ip();
  times.ip += Since(mark);
  PPPDeinit();
  times.ppp += ppp + Since(mark);
  DSL2CheckDeInit();
  times.adapter += adapter + Since(mark);
}

void InitDeinitCycles(benchmark::State& state) {
  rig::Rig rig;
  auto near = rig.netns("near");
  auto far = rig.netns("far");
  rig.veth(near, "eth0", far, "eth0");
  auto inside = near.enter();
  const double fdsAtStart = Entries("/proc/self/fd"), threadsAtStart = Entries("/proc/self/task");
  StepTimes times;
  OneCycle(times);  // the library's process-wide parts start here once
  const double fds = Entries("/proc/self/fd"), threads = Entries("/proc/self/task");
  const auto heap = static_cast<double>(mallinfo2().uordblks);
  times = {};
  for (auto _ : state) OneCycle(times);
  state.counters["fds_before"] = fdsAtStart;
  state.counters["fds_left"] = Entries("/proc/self/fd") - fds;
  state.counters["threads_before"] = threadsAtStart;
  state.counters["threads_left"] = Entries("/proc/self/task") - threads;
  const auto perCycle = [&](double seconds) { return seconds * 1e6 / static_cast<double>(state.iterations()); };
  state.counters["adapter_us"] = perCycle(times.adapter);
  state.counters["ppp_us"] = perCycle(times.ppp);
  state.counters["ip_us"] = perCycle(times.ip);
  state.counters["heap_growth_B"] = static_cast<double>(mallinfo2().uordblks) - heap;
}
BENCHMARK(InitDeinitCycles)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace ratimo::probe
