// The probe's own TCP/IP against the kernel's on the same kind of path: a 20 MB file from
// lighttpd in a namespace behind a TUN device, fetched by lwIP and the HTTP client, and by curl
// over the kernel's stack in a second namespace whose TUN device a relay thread joins to the
// first. Also a name lookup round trip to dnsmasq. Needs root.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "probe/http/http_client.h"
#include "probe/ip/dns_lookup.h"
#include "tests/probe_ip/tun_link.h"
#include "tests/rig/rig.h"

namespace ratimo::probe {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFileSize = 20u << 20;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of one thread of this process.
double ThreadCpuSeconds(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Copies datagrams both ways between two TUN devices, as our stack's link would. Writing a
// datagram into tun1 runs the client namespace's IP and TCP receive path in this thread, so
// its time is the kernel stack's work for curl plus one hop that lwIP's path has in its TUN
// reader too.
class Relay {
 public:
  Relay(int a, int b) : a_(a), b_(b), stop_(eventfd(0, EFD_CLOEXEC)), thread_(&Relay::Run, this) {}
  double CpuSeconds() const { return tid_ ? ThreadCpuSeconds(tid_) : 0; }
  ~Relay() {
    const std::uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    close(stop_);
    close(a_);
    close(b_);
  }

 private:
  void Run() {
    tid_ = gettid();
    std::array<char, 65536> buffer;
    pollfd fds[3] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (poll(fds, 3, -1) >= 0 && !(fds[2].revents & POLLIN)) {
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
        if (n > 0) (void)!write(fds[1 - i].fd, buffer.data(), static_cast<std::size_t>(n));
      }
    }
  }
  int a_, b_, stop_;
  std::atomic<pid_t> tid_{0};
  std::thread thread_;
};

// One rig run for all benchmarks: lighttpd and dnsmasq behind tun0 in "web"; the kernel client
// in "client" behind tun1, joined to tun2 in "web" by the relay; lwIP on tun0.
struct Setup {
  Setup() {
    folder = fs::path(rig.folder()) / "bench";
    fs::create_directories(folder / "www");
    fs::create_directories(folder / "lwip");
    fs::create_directories(folder / "curl");
    std::string big(kFileSize, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 13);
    std::ofstream(folder / "www" / "big.bin", std::ios::binary) << big;
    web = std::make_unique<rig::Netns>(rig.netns("web"));
    client = std::make_unique<rig::Netns>(rig.netns("client"));
    rig.tun(*web, "tun0", "10.77.0.1", "10.77.0.2");
    rig.tun(*web, "tun2", "10.78.0.1", "10.78.0.2");
    rig.tun(*client, "tun1", "10.78.0.2", "10.78.0.1");
    if (std::system(("ip -n " + client->name() + " route add default dev tun1").c_str()) != 0)
      throw std::runtime_error("no default route in the client namespace");
    rig.dnsHttp("srv", *web, "10.77.0.1", folder / "www", {"www.test=10.77.0.1"});
    relay = std::make_unique<Relay>(test::OpenTunWhenUp(*web, "tun2"), test::OpenTunWhenUp(*client, "tun1"));
    link = std::make_unique<test::TunLink>(test::OpenTunWhenUp(*web, "tun0"), stack);
    stack.Init({inet_addr("10.77.0.2"), inet_addr("255.255.255.255"), inet_addr("10.77.0.1"), inet_addr("10.77.0.1"), 0},
               *link);
    http = std::make_unique<http::HttpClient>(stack);
  }
  ~Setup() {
    http.reset();
    stack.Deinit();
    link.reset();
    relay.reset();
  }

  rig::Rig rig;
  fs::path folder;
  std::unique_ptr<rig::Netns> web, client;
  std::unique_ptr<Relay> relay;
  IpStack stack;
  std::unique_ptr<test::TunLink> link;
  std::unique_ptr<http::HttpClient> http;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

int DownloadOnce(Setup& setup) {
  std::mutex mutex;
  std::condition_variable done;
  int final = -1;
  const int started = setup.http->Download("http://10.77.0.1/big.bin", "bench", setup.folder / "lwip", [&](int status) {
    if ((status & 0xFFFF) == HTTP_STATUS_CONNECTED || (status & 0xFFFF) == HTTP_STATUS_PROGRESS) return;
    std::lock_guard lock(mutex);
    final = status;
    done.notify_all();
  });
  if (started != 0) return started;
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return final != -1; });
  return final;
}

void BM_LwipDownload20MB(benchmark::State& state) {
  Setup& setup = Shared();
  const double cpu = CpuSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    if (DownloadOnce(setup) != 0) state.SkipWithError("download failed");
  }
  const double mb = static_cast<double>(kFileSize) * static_cast<double>(state.iterations()) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * state.iterations());
  state.counters["cpu_ms_per_MB"] = (CpuSeconds(RUSAGE_SELF) - cpu) * 1000 / mb;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_LwipDownload20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_KernelCurlDownload20MB(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string output = (setup.folder / "curl" / "big.bin").string();
  const double cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
  const double relay = setup.relay->CpuSeconds();
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("ip", "ip", "netns", "exec", setup.client->name().c_str(), "curl", "-s", "-f", "-o", output.c_str(),
             "http://10.77.0.1/big.bin", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  const double mb = static_cast<double>(kFileSize) * static_cast<double>(state.iterations()) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * state.iterations());
  // Both sides count this whole process (lwIP: its stack, HTTP client and TUN reader; curl:
  // the relay) and the kernel work that runs in it; curl's side adds curl and its kernel work.
  // The relay's share is shown apart, so either side can be read with or without it.
  state.counters["cpu_ms_per_MB"] = (CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpu) * 1000 / mb;
  state.counters["relay_cpu_ms_per_MB"] = (setup.relay->CpuSeconds() - relay) * 1000 / mb;
}
BENCHMARK(BM_KernelCurlDownload20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DnsLookup(benchmark::State& state) {
  Setup& setup = Shared();
  for (auto _ : state) {
    if (!DnsLookup(setup.stack, "www.test")) state.SkipWithError("lookup failed");
  }
}
BENCHMARK(BM_DnsLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace ratimo::probe
