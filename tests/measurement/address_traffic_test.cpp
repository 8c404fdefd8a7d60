// The LAN capture on today's lines: IPv6 beside IPv4, and addresses that change while it runs.
#include <stdlib.h>

#include "common/network_mode.h"
#include "engine/machine_host.h"
#include "engine/ratmon.h"
#include "platform/fake/virtual_time.h"
#include "tests/measurement/traffic_fixture.h"

namespace ratimo {
namespace {

constexpr const char* kInternet6 = "[2001:db8:2::2]";
constexpr const char* kRouter6 = "[fd00:1::1]";

class AddressTrafficTest : public TrafficTest {
 protected:
  // IPv6 on every link: the pc's own prefix fd00:1::/64 towards the router, the Internet
  // behind it, and the same servers on IPv6 addresses.
  void AddIpv6() {
    const auto enable = [&](const std::string& name, const std::string& link) {
      return ns_.Run(name, "sysctl -qw net.ipv6.conf.all.disable_ipv6=0 net.ipv6.conf." + link +
                               ".disable_ipv6=0");
    };
    ASSERT_TRUE(enable("pc", "v0") && enable("router", "r0") && enable("router", "r1") &&
                enable("inet", "i0"));
    ASSERT_TRUE(ns_.Run("router",
                        "sysctl -qw net.ipv6.conf.all.forwarding=1 && "
                        "ip -6 addr add fd00:1::1/64 dev r0 nodad && "
                        "ip -6 addr add 2001:db8:2::1/64 dev r1 nodad"));
    ASSERT_TRUE(ns_.Run("inet",
                        "ip -6 addr add 2001:db8:2::2/64 dev i0 nodad && "
                        "ip -6 route add default via 2001:db8:2::1"));
    ASSERT_TRUE(ns_.Run("pc",
                        "ip -6 addr add fd00:1::2/64 dev v0 nodad && "
                        "ip -6 route add default via fd00:1::1"));
    StartServer("inet", kInternet6);
    StartServer("router", kRouter6);
  }

  // Runs a download and returns the capture's receive rates in its steady middle.
  std::vector<std::int32_t> SampledDownload(CLanCaptureSource& source, const std::string& address) {
    return DownloadSampling(address, 250ms, [&] {
      std::int32_t rx = 0, tx = 0;
      source.Rates(rx, tx);
      return rx;
    });
  }
};

// A download from the router over its on-link IPv6 address counts nothing; a shaped one from
// the Internet after it counts in full, with the shaped rate, just as over IPv4.
TEST_F(AddressTrafficTest, Ipv6CountsTheInternetAndNotTheRouter) {
  AddIpv6();
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);
  const auto before = ns_.LinkCounters("pc", "v0");
  ASSERT_TRUE(Download(kRouter6));
  const auto local = ns_.LinkCounters("pc", "v0");
  EXPECT_GT(local.rx - before.rx, kDownloadBytes);

  const auto rates = SampledDownload(source, kInternet6);
  const double internet = static_cast<double>(ns_.LinkCounters("pc", "v0").rx - local.rx);
  EXPECT_GT(internet, kDownloadBytes);
  // Its records come in order: had the router's bytes counted, they would be in here too.
  EXPECT_NEAR(static_cast<double>(WaitForCounted(source, 0, internet)), internet, internet * 0.01);
  ASSERT_FALSE(rates.empty());
  ExpectShapedRate(Median(rates));
  std::printf("IPv6: rx %llu (kernel %.0f from the Internet), median rate %.0f B/s\n",
              static_cast<unsigned long long>(Counted(source)), internet, Median(rates));
}

// A new lease in another subnet arrives during a download; the old address goes after it. The
// capture counts both downloads whole, each byte once, and the rate of the one on the new
// address.
TEST_F(AddressTrafficTest, AnAddressChangeDuringADownloadLosesAndDoublesNothing) {
  ASSERT_TRUE(ns_.Run("router", "ip addr add 10.99.7.1/24 dev r0"));
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);
  ASSERT_TRUE(WaitUntilCounting(source));
  const std::uint64_t from = Counted(source);
  const auto before = ns_.LinkCounters("pc", "v0");

  bool ok = false;
  std::thread first([&] { ok = Download("198.51.100.2"); });
  // The new address comes once the download is under way.
  for (const auto end = Clock::now() + kPatience;
       ns_.LinkCounters("pc", "v0").rx - before.rx < kDownloadBytes / 4 && Clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ns_.Run("pc", "ip addr add 10.99.7.2/24 dev v0"));
  first.join();
  ASSERT_TRUE(ok);
  ASSERT_TRUE(ns_.Run("pc", "ip addr del 10.99.1.2/24 dev v0 && ip route replace default via 10.99.7.1"));

  const auto rates = SampledDownload(source, "198.51.100.2");
  const double kernel = static_cast<double>(ns_.LinkCounters("pc", "v0").rx - before.rx);
  EXPECT_GT(kernel, 2 * kDownloadBytes);
  EXPECT_NEAR(static_cast<double>(WaitForCounted(source, from, kernel)), kernel, kernel * 0.01);
  ASSERT_FALSE(rates.empty());
  ExpectShapedRate(Median(rates));
}

// After a sleep the chosen adapter comes back without its address; a bridge with one is there
// all along. The engine keeps the chosen adapter and measures it once the address is back.
TEST_F(AddressTrafficTest, AfterASleepTheChosenAdapterIsMeasuredWhenItsAddressIsBack) {
  ASSERT_TRUE(ns_.Run("pc", "ip link add br9 type bridge && ip addr add 10.50.0.1/24 dev br9 && "
                            "ip link set br9 up"));
  const auto root = std::filesystem::temp_directory_path() / ("meas-root-" + ns_.Real("x"));
  std::filesystem::create_directories(root);
  ASSERT_EQ(setenv("RATIMO_ROOT", root.c_str(), 1), 0);
  {
    test::InNamespace inside(ns_.Real("pc"));
    ASSERT_TRUE(inside.Entered());
    fake::VirtualClock clock;
    fake::VirtualEventLoop loop(clock);
    CRatmon engine(MakeMachineHost(loop));
    const auto service = [&] {
      std::string name;
      engine.get_Service(&name);
      return name;
    };
    const auto rx = [&] {
      loop.Advance(550ms);
      std::int32_t rate = -1;
      engine.get_RxBitrate(&rate);
      return rate;
    };
    ASSERT_EQ(engine.Init(LAN, "v0"), S_OK);

    engine.Suspend();
    ASSERT_TRUE(ns_.Run("pc", "ip addr flush dev v0"));
    engine.Resume();
    EXPECT_EQ(service(), "v0");
    EXPECT_EQ(rx(), 0);
    EXPECT_EQ(service(), "v0");

    ASSERT_TRUE(PcLinkUp());
    const auto rates = DownloadSampling("198.51.100.2", 250ms, rx);
    ASSERT_FALSE(rates.empty());
    ExpectShapedRate(Median(rates));
    EXPECT_EQ(service(), "v0");
  }
  unsetenv("RATIMO_ROOT");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace ratimo
