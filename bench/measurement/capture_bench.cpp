// The capture stand-in at a high rate over veth (iperf3 between two namespaces), side by side
// with `tcpdump -w /dev/null` on the same traffic: CPU seconds per gigabyte of each, packets
// each dropped, and the bytes the stand-in counted against the kernel's counters.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/capture/capture_records.h"
#include "platform/capture/packet_capture.h"
#include "tests/measurement/netns.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

// User plus system CPU of the calling thread only, so the capture thread's cost excludes iperf3
// and tcpdump.
double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads a process's CPU from /proc/PID/stat in clock ticks, for example 250 user plus 50 system
// ticks at 100 per second give 3.0 s.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The command name sits in parentheses and may contain spaces, so parsing starts after the last
  // ')' and the space behind it, at field 3.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    // Field 14 is user time and field 15 is system time, both in ticks.
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// tcpdump in the namespace, its stderr into `log`.
pid_t StartTcpdump(const std::string& ns, const std::string& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's stderr goes into the log, where tcpdump writes its drop report when it stops.
    freopen(log.c_str(), "w", stderr);
    execlp("ip", "ip", "netns", "exec", ns.c_str(), "tcpdump", "-i", "v0", "-n", "-w", "/dev/null",
           static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit leaves the parent's buffers and exit handlers alone.
    _exit(127);
  }
  return pid;
}

void BM_CaptureVersusTcpdump(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    test::Namespaces ns;
    const std::string pc = ns.Add("pc");
    ns.Add("far");
    ns.Veth("pc", "v0", "far", "f0");
    // Different networks on one wire: the traffic counts as Internet traffic.
    ns.Run("pc", "ip addr add 10.77.1.2/24 dev v0 && ip link set v0 up && "
                 "ip route add 10.77.2.0/24 dev v0");
    ns.Run("far", "ip addr add 10.77.2.2/24 dev f0 && ip link set f0 up && "
                  "ip route add 10.77.1.0/24 dev f0 && (iperf3 -s -1 -B 10.77.2.2 >/dev/null 2>&1 &)");
    // Gives the iperf3 server time to start listening.
    std::this_thread::sleep_for(500ms);

    std::atomic<bool> stop{false};
    std::uint64_t counted = 0, dropped = 0;
    double ourCpu = 0;
    std::string openError;
    std::thread capture([&] {
      test::InNamespace inside(pc);
      PacketCaptureDriver driver;
      auto handle = driver.Open("v0", openError);
      if (!handle) return;
      handle->SetFilter(0x0A4D0102, 0xFFFFFF00, {});
      std::vector<std::uint8_t> buffer(256000);
      const double cpuStart = ThreadCpuSeconds();
      // Reads other than data are retried until `stop` is set.
      while (!stop) {
        const auto read = handle->Read(buffer);
        if (read.status != ICaptureHandle::ReadStatus::Data) continue;
        capture::WalkRecords(std::span(buffer.data(), read.length),
                             [&](const capture::RecordHeader&, std::span<const std::uint8_t> data) {
                               if (auto counts = capture::ParseStats(data))
                                 counted += counts->bytes[capture::kAll];
                             });
      }
      ourCpu = ThreadCpuSeconds() - cpuStart;
      dropped = handle->Dropped();
    });
    const std::string log = "/tmp/" + ns.Real("tcpdump") + ".log";
    const pid_t tcpdump = StartTcpdump(pc, log);
    // Lets tcpdump and the capture start before the kernel counters are first read.
    std::this_thread::sleep_for(1500ms);
    const auto before = ns.LinkCounters("pc", "v0");

    // -R makes the far side send, so the traffic arrives at v0.
    ns.Run("pc", "iperf3 -c 10.77.2.2 -R -t " + std::to_string(seconds) + " >/dev/null");

    std::this_thread::sleep_for(1500ms);
    const auto after = ns.LinkCounters("pc", "v0");
    // Read while tcpdump still runs; after waitpid its /proc entry is gone.
    const double tcpdumpCpu = ProcessCpuSeconds(tcpdump);
    kill(tcpdump, SIGINT);
    waitpid(tcpdump, nullptr, 0);
    // The capture stops only after tcpdump, so both saw the same traffic.
    stop = true;
    capture.join();

    std::ifstream in(log);
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    std::remove(log.c_str());
    std::smatch match;
    double tcpdumpDropped = -1;
    // Stays -1 when tcpdump's report has no drop line.
    if (std::regex_search(report, match, std::regex("([0-9]+) packets dropped by kernel")))
      tcpdumpDropped = std::stod(match[1]);

    const double kernelBytes = static_cast<double>((after.rx - before.rx) + (after.tx - before.tx));
    const double gigabytes = kernelBytes / 1e9;
    // Also keeps the per-gigabyte figures from dividing by zero.
    if (!openError.empty() || gigabytes <= 0) {
      state.SkipWithError(("capture could not run: " + openError).c_str());
      break;
    }
    state.counters["GB"] = gigabytes;
    state.counters["ours_cpu_s_per_GB"] = ourCpu / gigabytes;
    state.counters["tcpdump_cpu_s_per_GB"] = tcpdumpCpu / gigabytes;
    state.counters["cpu_ratio_ours_to_tcpdump"] = tcpdumpCpu > 0 ? ourCpu / tcpdumpCpu : 0;
    state.counters["ours_dropped"] = static_cast<double>(dropped);
    state.counters["tcpdump_dropped"] = tcpdumpDropped;
    // For example 0.98 means the capture counted 98 percent of the bytes the kernel saw in both
    // directions.
    state.counters["counted_to_kernel"] = static_cast<double>(counted) / kernelBytes;
  }
}
BENCHMARK(BM_CaptureVersusTcpdump)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace ratimo
