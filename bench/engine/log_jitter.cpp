// How late the sampling timer runs while the volume log saves: the engine on this machine in
// satellite mode on a real link, a log of N records, WriteLog (each write loads, renders and saves
// the whole log on the engine's thread), and a 550 ms probe timer on the same loop whose lateness
// is what a tick would see.
//   log_jitter RECORDS SECONDS [ADAPTER]   (uses a private RATIMO_ROOT below /tmp)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/network_mode.h"
#include "engine/machine_host.h"
#include "engine/ratmon.h"
#include "engine/volumelog/record_file.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/thread_event_loop.h"

namespace {

using namespace std::chrono;
using namespace ratimo;

struct Lateness {
  std::vector<double> ms;
  void Print(const char* what) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("%-22s ticks %4zu  late p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", what, ms.size(), at(0.5),
                at(0.99), ms.empty() ? 0.0 : ms.back());
  }
};

// With `writeLog`, every probe tick schedules a WriteLog due 5 ms before the next tick: the
// worst case, each tick comes while a save runs.
Lateness Measure(ThreadEventLoop& loop, IRatmon& engine, int seconds, bool writeLog) {
  Lateness result;
  auto expected = steady_clock::now() + milliseconds(550);
  const auto probe = loop.StartTimer(milliseconds(550), true, [&] {
    const auto now = steady_clock::now();
    result.ms.push_back(duration<double, std::milli>(now - expected).count());
    expected += milliseconds(550);
    const auto beforeNext = duration_cast<milliseconds>(expected - now) - milliseconds(5);
    if (writeLog && beforeNext.count() > 0)
      loop.StartTimer(beforeNext, false, [&] { engine.WriteLog(0); });
  });
  loop.StartTimer(std::chrono::seconds(seconds), false, [&] { loop.Quit(); });
  loop.Run();
  loop.StopTimer(probe);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: log_jitter RECORDS SECONDS [ADAPTER]\n");
    return 2;
  }
  const int records = std::atoi(argv[1]);
  const int seconds = std::atoi(argv[2]);
  const std::string adapter = argc > 3 ? argv[3] : "";
  char root[] = "/tmp/log-jitter-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("RATIMO_ROOT", root, 1);

  // A year of connections, dated this month so that none expires.
  RecordList list(static_cast<std::size_t>(records));
  const std::int64_t now = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
  for (int i = 0; i < records; ++i)
    list[static_cast<std::size_t>(i)] = {now - 3600 - i, 600, 1u << 20, 1u << 12, 0, 0, "Verbindung " + std::to_string(i % 40)};
  const auto folder = MachineStateDir() / "Orvel Ratimo";
  std::filesystem::create_directories(folder);
  if (ReplaceFile(folder / "Ratmon.dat", EncodeRecords(list), Durability::kDurable) != 0) return 1;

  ThreadEventLoop loop;
  CRatmon engine(MakeMachineHost(loop));
  if (engine.Init(Satellite, adapter) != S_OK) {
    std::string text;
    engine.get_LastError(nullptr, &text);
    std::fprintf(stderr, "set-up failed: %s\n", text.c_str());
    return 1;
  }
  Measure(loop, engine, 2, false);  // settle
  {
    const auto start = steady_clock::now();
    engine.WriteLog(0);
    std::printf("one WriteLog returns after: %.1f ms\n", duration<double, std::milli>(steady_clock::now() - start).count());
  }
  Measure(loop, engine, seconds, false).Print("no log writes");
  Measure(loop, engine, seconds, true).Print("WriteLog before each");
  std::filesystem::remove_all(root);
  return 0;
}
