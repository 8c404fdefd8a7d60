// Real traffic through private namespaces: pc - router - internet over veth, a shaped HTTP
// download from "internet", and the LAN capture source (mode 2) and the interface statistics
// source (mode 3) compared with the kernel's own counters and with the shaping rate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/if_stats_source.h"
#include "engine/linux/lan_capture_source.h"
#include "engine/linux/linux_adapter_lister.h"
#include "platform/capture/packet_capture.h"
#include "platform/netlink/netlink_link_stats.h"
#include "tests/measurement/netns.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kShapedBytesPerSecond = 1'000'000;  // tbf 8mbit, counted in frame bytes

// Rates are bytes per second of the shaped link: never above what it carries, and not so far
// below that bits, or bytes per tick instead of per second, would pass (a busy machine may keep
// the sender somewhat under the shaped rate).
void ExpectShapedRate(double median) {
  EXPECT_LE(median, kShapedBytesPerSecond * 1.05);
  EXPECT_GE(median, kShapedBytesPerSecond * 0.6);
}
constexpr std::size_t kDownloadBytes = 5'000'000;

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
    StartServer("inet", "198.51.100.2");
    StartServer("router", "10.99.1.1");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool PcLinkUp() {
    return ns_.Run("pc",
                   "ip link set v0 up && ip addr replace 10.99.1.2/24 dev v0 && "
                   "ip route replace default via 10.99.1.1 && ping -q -c 1 -W 2 10.99.1.1 >/dev/null");
  }

  void StartServer(const std::string& name, const std::string& address) {
    ASSERT_TRUE(ns_.Run(name, "cd " + dir_.string() + " && python3 -m http.server --bind " +
                                  address + " 8080 >/dev/null 2>&1 &"));
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      ready = ns_.Run("pc", "curl -s -o /dev/null --max-time 1 http://" + address + ":8080/");
      if (!ready) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(ready) << "HTTP server in " << name;
  }

  bool Download(const std::string& address) {
    return ns_.Run("pc", "curl -s -o /dev/null --max-time 60 http://" + address + ":8080/blob");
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

  test::Namespaces ns_;
  std::filesystem::path dir_;
};

TEST_F(TrafficTest, LanCaptureCountsTheInternetDownloadLikeTheKernel) {
  test::InNamespace inside(ns_.Real("pc"));
  ASSERT_TRUE(inside.Entered());
  const auto lan = CLinuxAdapterLister{std::filesystem::path()}.LanList();
  const AdapterInfo* v0 = Named(lan, "v0");
  ASSERT_NE(v0, nullptr);
  SystemClock clock;
  PacketCaptureDriver driver;
  CLanCaptureSource source(driver, clock);
  ASSERT_EQ(source.Open(*v0), 0) << source.ErrorText();
  const auto before = ns_.LinkCounters("pc", "v0");

  const auto rates = DownloadSampling("198.51.100.2", 250ms, [&] {
    std::int32_t rx = 0, tx = 0;
    source.Rates(rx, tx);
    return rx;
  });
  std::this_thread::sleep_for(1500ms);  // the last statistics record
  const auto after = ns_.LinkCounters("pc", "v0");
  const auto record = source.FinalRecord();
  ASSERT_NE(record, nullptr);

  const double kernelRx = static_cast<double>(after.rx - before.rx);
  const double kernelTx = static_cast<double>(after.tx - before.tx);
  EXPECT_GT(kernelRx, kDownloadBytes);
  EXPECT_NEAR(static_cast<double>(record->rxBytes), kernelRx, kernelRx * 0.01);
  EXPECT_NEAR(static_cast<double>(record->txBytes), kernelTx, kernelTx * 0.01);
  ASSERT_FALSE(rates.empty());
  ExpectShapedRate(Median(rates));
  EXPECT_EQ(record->name, v0->description);
  std::printf("capture: rx %llu (kernel %.0f), tx %llu (kernel %.0f), median rate %.0f B/s\n",
              static_cast<unsigned long long>(record->rxBytes), kernelRx,
              static_cast<unsigned long long>(record->txBytes), kernelTx, Median(rates));
}

TEST_F(TrafficTest, TrafficWithinTheOwnNetworkCountsNothing) {
  test::InNamespace inside(ns_.Real("pc"));
  ASSERT_TRUE(inside.Entered());
  const auto lan = CLinuxAdapterLister{std::filesystem::path()}.LanList();
  ASSERT_NE(Named(lan, "v0"), nullptr);
  SystemClock clock;
  PacketCaptureDriver driver;
  CLanCaptureSource source(driver, clock);
  ASSERT_EQ(source.Open(*Named(lan, "v0")), 0) << source.ErrorText();
  const auto before = ns_.LinkCounters("pc", "v0");
  ASSERT_TRUE(Download("10.99.1.1"));
  std::this_thread::sleep_for(1500ms);
  const auto after = ns_.LinkCounters("pc", "v0");
  const auto record = source.FinalRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_GT(after.rx - before.rx, kDownloadBytes);
  EXPECT_EQ(record->rxBytes, 0u);
  EXPECT_EQ(record->txBytes, 0u);
}

TEST_F(TrafficTest, CaptureSurvivesALinkGoingDownAndALinkMadeAnew) {
  test::InNamespace inside(ns_.Real("pc"));
  ASSERT_TRUE(inside.Entered());
  const auto lan = CLinuxAdapterLister{std::filesystem::path()}.LanList();
  ASSERT_NE(Named(lan, "v0"), nullptr);
  SystemClock clock;
  PacketCaptureDriver driver;
  CLanCaptureSource source(driver, clock);
  ASSERT_EQ(source.Open(*Named(lan, "v0")), 0) << source.ErrorText();

  // Down and up again: the same interface.
  ASSERT_TRUE(ns_.Run("pc", "ip link set v0 down"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(PcLinkUp());
  auto before = ns_.LinkCounters("pc", "v0");
  std::uint64_t counted = source.RecordCopy()->rxBytes;
  ASSERT_TRUE(Download("198.51.100.2"));
  std::this_thread::sleep_for(1500ms);
  auto after = ns_.LinkCounters("pc", "v0");
  EXPECT_TRUE(source.Running());
  EXPECT_NEAR(static_cast<double>(source.RecordCopy()->rxBytes - counted),
              static_cast<double>(after.rx - before.rx), (after.rx - before.rx) * 0.01);

  // Deleted and made again under the same name: a new interface.
  ASSERT_TRUE(ns_.Run("pc", "ip link del v0"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(ns_.Veth("pc", "v0", "router", "r0"));
  ASSERT_TRUE(ns_.Run("router", "ip addr add 10.99.1.1/24 dev r0 && ip link set r0 up"));
  ASSERT_TRUE(PcLinkUp());
  std::this_thread::sleep_for(1500ms);  // the capture finds the new interface
  before = ns_.LinkCounters("pc", "v0");
  counted = source.RecordCopy()->rxBytes;
  ASSERT_TRUE(Download("198.51.100.2"));
  std::this_thread::sleep_for(1500ms);
  after = ns_.LinkCounters("pc", "v0");
  EXPECT_TRUE(source.Running());
  EXPECT_NEAR(static_cast<double>(source.RecordCopy()->rxBytes - counted),
              static_cast<double>(after.rx - before.rx), (after.rx - before.rx) * 0.01);
}

TEST_F(TrafficTest, InterfaceStatisticsOfADvbAdapterFollowTheDownload) {
  test::InNamespace inside(ns_.Real("pc"));
  ASSERT_TRUE(inside.Entered());
  const auto dvb = CLinuxAdapterLister{std::filesystem::path()}.DvbList();
  const AdapterInfo* v0 = Named(dvb, "v0");
  ASSERT_NE(v0, nullptr);
  SystemClock clock;
  NetlinkLinkStats stats;
  CIfStatsSource source(stats, clock);
  ASSERT_TRUE(source.Open(*v0)) << source.ErrorText();
  const auto before = ns_.LinkCounters("pc", "v0");
  source.Update();  // the record starts from the counters now

  const auto rates = DownloadSampling("198.51.100.2", 550ms, [&] {
    std::int32_t rx = 0, tx = 0;
    source.Rates(rx, tx);
    return rx;
  });
  const auto after = ns_.LinkCounters("pc", "v0");
  source.Update();
  const auto record = source.FinalRecord();
  ASSERT_NE(record, nullptr);
  const double kernelRx = static_cast<double>(after.rx - before.rx);
  EXPECT_NEAR(static_cast<double>(record->rxBytes), kernelRx, kernelRx * 0.01);
  ASSERT_FALSE(rates.empty());
  ExpectShapedRate(Median(rates));
  std::printf("interface statistics: rx %llu (kernel %.0f), median rate %.0f B/s\n",
              static_cast<unsigned long long>(record->rxBytes), kernelRx, Median(rates));
}

}  // namespace
}  // namespace ratimo
