// Real traffic through private namespaces: pc - router - internet over veth, a shaped HTTP
// download from "internet", and helpers that compare what a capture counted with the kernel's
// own counters and with the shaping rate.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/linux/lan_capture_source.h"
#include "engine/linux/linux_adapter_lister.h"
#include "platform/capture/packet_capture.h"
#include "platform/clock.h"
#include "tests/measurement/netns.h"

namespace ratimo {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kShapedBytesPerSecond = 1'000'000;  // tbf 8mbit, counted in frame bytes

// Rates are bytes per second of the shaped link: never above what it carries, and not so far
// below that bits, or bytes per tick instead of per second, would pass (a busy machine may keep
// the sender somewhat under the shaped rate).
inline void ExpectShapedRate(double median) {
  EXPECT_LE(median, kShapedBytesPerSecond * 1.05);
  EXPECT_GE(median, kShapedBytesPerSecond * 0.6);
}
constexpr std::size_t kDownloadBytes = 5'000'000;
// A short transfer that shows the capture is counting.
constexpr std::size_t kProbeBytes = 200'000;
// Only a capture that stopped counting takes this long.
constexpr auto kPatience = 20s;

class TrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"pc", "router", "inet"}) ASSERT_FALSE(ns_.Add(name).empty());
    ASSERT_TRUE(ns_.Veth("pc", "v0", "router", "r0"));
    ASSERT_TRUE(ns_.Veth("router", "r1", "inet", "i0"));
    ASSERT_TRUE(ns_.Run("router",
                        "ip addr add 10.99.1.1/24 dev r0 && ip addr add 198.51.100.1/24 dev r1 && "
                        "ip link set r0 up && ip link set r1 up && "
                        "sysctl -qw net.ipv4.ip_forward=1"));
    ASSERT_TRUE(ns_.Run("inet",
                        "ip addr add 198.51.100.2/24 dev i0 && ip link set i0 up && "
                        "ip route add default via 198.51.100.1 && "
                        "tc qdisc add dev i0 root tbf rate 8mbit burst 1600 latency 200ms"));
    ASSERT_TRUE(PcLinkUp());
    // The files both servers hand out.
    dir_ = std::filesystem::temp_directory_path() / ("meas-www-" + ns_.Real("x"));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "blob", std::ios::binary) << std::string(kDownloadBytes, 'x');
    std::ofstream(dir_ / "probe", std::ios::binary) << std::string(kProbeBytes, 'x');
    StartServer("inet", "198.51.100.2");
    StartServer("router", "10.99.1.1");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool PcLinkUp() {
    return ns_.Run("pc",
                   "ip link set v0 up && ip addr replace 10.99.1.2/24 dev v0 && "
                   "ip route replace default via 10.99.1.1 && ping -q -c 1 -W 2 10.99.1.1 >/dev/null");
  }

  // `address` as a URL names it: IPv6 in brackets.
  void StartServer(const std::string& name, const std::string& address) {
    std::string bind = address;
    std::erase(bind, '[');
    std::erase(bind, ']');
    ASSERT_TRUE(ns_.Run(name, "cd " + dir_.string() + " && python3 -m http.server --bind " +
                                  bind + " 8080 >/dev/null 2>&1 &"));
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      ready = ns_.Run("pc", "curl -s -o /dev/null --max-time 1 http://" + address + ":8080/");
      if (!ready) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(ready) << "HTTP server in " << name;
  }

  bool Download(const std::string& address, const std::string& file = "blob") {
    return ns_.Run("pc", "curl -s -o /dev/null --max-time 60 http://" + address + ":8080/" + file);
  }

  // The bytes the running record has received since `from`, once they are within 1 % of
  // `expected` (the capture hands its counts on once a second), or what it has after `patience`.
  static std::uint64_t WaitForCounted(CLanCaptureSource& source, std::uint64_t from, double expected,
                                      std::chrono::milliseconds patience = kPatience) {
    std::uint64_t counted = 0;
    for (const auto end = Clock::now() + patience; Clock::now() < end; std::this_thread::sleep_for(100ms)) {
      counted = Counted(source) - from;
      if (std::abs(static_cast<double>(counted) - expected) <= expected * 0.01) break;
    }
    return counted;
  }

  static std::uint64_t Counted(CLanCaptureSource& source) {
    const auto record = source.RecordCopy();
    return record ? record->rxBytes : 0;
  }

  // Short downloads from the Internet until the capture counts one whole: it has found the
  // link, and nothing of these downloads is still on its way into the record.
  bool WaitUntilCounting(CLanCaptureSource& source) {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      const std::uint64_t from = Counted(source);
      const auto before = ns_.LinkCounters("pc", "v0");
      if (!Download("198.51.100.2", "probe")) return false;
      const double kernel = static_cast<double>(ns_.LinkCounters("pc", "v0").rx - before.rx);
      const double counted = static_cast<double>(WaitForCounted(source, from, kernel, 3s));
      if (std::abs(counted - kernel) <= kernel * 0.01) return true;
    }
    return false;
  }

  // Runs a download from `address` and hands `sample` a call every `period` while it runs;
  // the samples taken in the steady middle of the transfer are returned.
  std::vector<std::int32_t> DownloadSampling(const std::string& address,
                                             std::chrono::milliseconds period,
                                             const std::function<std::int32_t()>& sample) {
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread client([&] {
      ok = Download(address);
      done = true;
    });
    std::vector<std::pair<Clock::time_point, std::int32_t>> all;
    const auto begin = Clock::now();
    while (!done) {
      std::this_thread::sleep_for(period);
      all.emplace_back(Clock::now(), sample());
    }
    const auto end = Clock::now();
    client.join();
    EXPECT_TRUE(ok) << "download from " << address;
    std::vector<std::int32_t> steady;
    for (const auto& [when, rate] : all)
      if (when > begin + 2s && when < end - 1500ms) steady.push_back(rate);
    return steady;
  }

  static double Median(std::vector<std::int32_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  static const AdapterInfo* Named(const std::vector<AdapterInfo>& list, const std::string& name) {
    for (const auto& adapter : list)
      if (adapter.serviceName == name) return &adapter;
    return nullptr;
  }

  // The test's thread works in the pc's namespace from here on, to the test's end.
  void EnterPc() {
    inPc_ = std::make_unique<test::InNamespace>(ns_.Real("pc"));
    ASSERT_TRUE(inPc_->Entered());
  }

  // A capture on the pc's v0, from inside the pc's namespace.
  void OpenOnV0(CLanCaptureSource& source) {
    ASSERT_NO_FATAL_FAILURE(EnterPc());
    const auto lan = CLinuxAdapterLister{std::filesystem::path()}.LanList();
    ASSERT_NE(Named(lan, "v0"), nullptr);
    ASSERT_EQ(source.Open(*Named(lan, "v0")), 0) << source.ErrorText();
  }

  test::Namespaces ns_;
  std::filesystem::path dir_;
  SystemClock clock_;
  PacketCaptureDriver driver_;
  std::unique_ptr<test::InNamespace> inPc_;  // ends before the namespaces do
};

}  // namespace ratimo
