// Add and ReadPages against logs of 1k, 10k and 100k records: latency percentiles per call,
// peak heap during the calls, and the bytes the pages come to.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "engine/volumelog/volume_log_store.h"
#include "platform/fake/virtual_time.h"

namespace {

// Heap in use and its peak, counted by the global allocation functions below.
std::atomic<std::size_t> heapInUse{0};
// Measure resets this before each timed run.
std::atomic<std::size_t> heapPeak{0};

// Raises the peak to at least the new in-use total. compare_exchange_weak reloads peak when it
// fails, so the loop stops once the swap succeeds or another thread has stored a higher peak. With
// 100 in use and a peak of 150, an allocation of 80 makes now 180 and the peak becomes 180.
void CountAllocation(std::size_t size) {
  const std::size_t now = heapInUse.fetch_add(size) + size;
  std::size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The replacements pair malloc with free themselves; GCC cannot see that through inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // Counts malloc_usable_size rather than the requested size, so delete, which sees only the
  // pointer, subtracts exactly what was added.
  void* block = std::malloc(size);
  if (!block) throw std::bad_alloc();
  CountAllocation(::malloc_usable_size(block));
  return block;
}
void operator delete(void* block) noexcept {
  // A null pointer returns before malloc_usable_size is asked about it.
  if (!block) return;
  heapInUse.fetch_sub(::malloc_usable_size(block));
  std::free(block);
}
// The sized form ignores the size and goes through the unsized one, so both ways of deleting count
// alike.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace {

using namespace ratimo;
namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1047735909;  // 15 March 2003

class LogFolder {
 public:
  // Records are spread evenly over the 300 days up to kNow. The step is 300*86400/records seconds,
  // for example 25920 s with 1000 records. Durations run from 1800 to 8999 s and the names cycle
  // through five entries. The data file is written whole before any log opens the folder.
  explicit LogFolder(std::size_t records) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/volumelog-bench-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
    RecordList list(records);
    const char* names[] = {"RAS", "Westline DSL", "Intel(R) PRO/1000 MT", "Müller", "DVB"};
    for (std::size_t i = 0; i < records; ++i) {
      list[i].start = kNow - 300 * 86400 + static_cast<std::int64_t>(i * (300 * 86400 / records));
      list[i].duration = 1800 + static_cast<std::int64_t>(i % 7200);
      list[i].rxBytes = 1048576 * (i % 500) + i;
      list[i].txBytes = 65536 * (i % 300);
      list[i].name = names[i % 5];
    }
    std::ofstream(path_ / kDataFileName, std::ios::binary) << EncodeRecords(list);
  }
  ~LogFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Takes the samples by value, so sorting leaves the caller's order alone; with 20 iterations p50
// is index 9 and p99 is index 18.
double Percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

void Report(benchmark::State& state, const std::vector<double>& ms, std::size_t bytes) {
  state.counters["p50_ms"] = Percentile(ms, 0.50);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["peak_heap_MB"] = static_cast<double>(heapPeak.load()) / 1048576.0;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["maxrss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["bytes"] = static_cast<double>(bytes);
}

template <typename Call>
void Measure(benchmark::State& state, Call call) {
  std::vector<double> ms;
  std::size_t bytes = 0;
  // The peak restarts from the heap in use now, so spikes during setup drop out, but the heap that
  // is still live counts toward peak_heap_MB.
  heapPeak.store(heapInUse.load());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = call();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // Under UseManualTime only the call is timed; bytes keeps the last call's value.
    state.SetIterationTime(took.count() / 1000.0);
    ms.push_back(took.count());
  }
  Report(state, ms, bytes);
}

// A log of state.range(0) records, opened and enabled.
struct OpenLog {
  // Members are built in declaration order: folder, then clock, then log, so the clock exists
  // before the log is handed it.
  explicit OpenLog(const benchmark::State& state)
      : folder(static_cast<std::size_t>(state.range(0))), log(clock, PageLocale("de_DE.UTF-8")) {
    log.Open(folder.path(), std::nullopt);
    log.SetEnabled(true);
  }
  LogFolder folder;
  fake::VirtualClock clock{kNow};
  CVolumeLog log;
};

// Every iteration appends the same record, so the file size reported after the last Add grows with
// the number of iterations.
void BM_Add(benchmark::State& state) {
  OpenLog open(state);
  CConnectionInfo record;
  record.start = kNow;
  record.duration = 60;
  record.rxBytes = 1572864;
  record.name = "RAS";
  Measure(state, [&] {
    if (!open.log.Add(record)) state.SkipWithError(open.log.ErrorText().c_str());
    return static_cast<std::size_t>(fs::file_size(open.folder.path() / kDataFileName));
  });
}

void BM_ReadPages(benchmark::State& state) {
  OpenLog open(state);
  // The pages are written once, before the timing starts, so this loop times reading alone, unlike
  // BM_PreviewAndRead.
  open.log.RewritePages();
  Measure(state, [&] {
    std::string frame, month, day;
    if (!open.log.ReadPages(&frame, &month, &day))
      state.SkipWithError(open.log.ErrorText().c_str());
    return frame.size() + month.size() + day.size();
  });
}

// What GetHtmlLog does with no connection running: the pages written again, then read.
void BM_PreviewAndRead(benchmark::State& state) {
  OpenLog open(state);
  Measure(state, [&] {
    std::string frame, month, day;
    open.log.RewritePages();
    open.log.ReadPages(&frame, &month, &day);
    return frame.size() + month.size() + day.size();
  });
}

}  // namespace

// Twenty iterations at each of the three log sizes, timed by the SetIterationTime values from
// Measure.
BENCHMARK(BM_Add)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Args({1000})->Args({10000})->Args({100000})->Iterations(20);
BENCHMARK(BM_ReadPages)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Args({1000})->Args({10000})->Args({100000})->Iterations(20);
BENCHMARK(BM_PreviewAndRead)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Args({1000})->Args({10000})->Args({100000})->Iterations(20);
