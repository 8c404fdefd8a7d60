// The LAN capture source (mode 2) and the interface statistics source (mode 3) on real IPv4
// traffic, compared with the kernel's own counters and with the shaping rate.
#include <mutex>

#include "engine/if_stats_source.h"
#include "engine/linux/linux_adapter_lister.h"
#include "platform/capture/packet_capture.h"
#include "platform/netlink/netlink_link_stats.h"
#include "tests/measurement/bpf_refusal.h"
#include "tests/measurement/traffic_fixture.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

TEST_F(TrafficTest, LanCaptureCountsTheInternetDownloadLikeTheKernel) {
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);
  const auto before = ns_.LinkCounters("pc", "v0");

  const auto rates = DownloadSampling("198.51.100.2", 250ms, [&] {
    std::int32_t rx = 0, tx = 0;
    source.Rates(rx, tx);
    return rx;
  });
  const auto after = ns_.LinkCounters("pc", "v0");
  WaitForCounted(source, 0, static_cast<double>(after.rx - before.rx));  // the last statistics record
  const auto record = source.FinalRecord();
  ASSERT_NE(record, nullptr);

  const double kernelRx = static_cast<double>(after.rx - before.rx);
  const double kernelTx = static_cast<double>(after.tx - before.tx);
  EXPECT_GT(kernelRx, kDownloadBytes);
  EXPECT_NEAR(static_cast<double>(record->rxBytes), kernelRx, kernelRx * 0.01);
  EXPECT_NEAR(static_cast<double>(record->txBytes), kernelTx, kernelTx * 0.01);
  ASSERT_FALSE(rates.empty());
  ExpectShapedRate(Median(rates));
  EXPECT_EQ(record->name, source.Adapter().description);
  std::printf("capture: rx %llu (kernel %.0f), tx %llu (kernel %.0f), median rate %.0f B/s\n",
              static_cast<unsigned long long>(record->rxBytes), kernelRx,
              static_cast<unsigned long long>(record->txBytes), kernelTx, Median(rates));
}

// A record cut the moment a download ends holds all of it: the capture's counts since its
// last statistics record go into it, not into the next one.
TEST_F(TrafficTest, ARecordCutRightAfterADownloadHoldsAllOfIt) {
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);
  ASSERT_TRUE(WaitUntilCounting(source));
  struct Cut { const char* what; std::function<std::unique_ptr<CConnectionInfo>()> take; };
  const Cut cuts[] = {{"snapshot", [&] { return source.Snapshot(); }},
                      {"final record", [&] { return source.FinalRecord(); }}};
  for (const Cut& cut : cuts) {
    source.Snapshot();  // what came before
    const auto before = ns_.LinkCounters("pc", "v0");
    ASSERT_TRUE(Download("198.51.100.2"));
    const auto after = ns_.LinkCounters("pc", "v0");
    const auto record = cut.take();
    ASSERT_NE(record, nullptr) << cut.what;
    const double kernel = static_cast<double>(after.rx - before.rx);
    EXPECT_NEAR(static_cast<double>(record->rxBytes), kernel, kernel * 0.01) << cut.what;
  }
}

TEST_F(TrafficTest, TrafficWithinTheOwnNetworkCountsNothing) {
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);
  const auto before = ns_.LinkCounters("pc", "v0");
  ASSERT_TRUE(Download("10.99.1.1"));
  const auto local = ns_.LinkCounters("pc", "v0");
  EXPECT_GT(local.rx - before.rx, kDownloadBytes);
  // Then a short one from the Internet: the capture counts it, so it ran all along, and what it
  // counted is that download alone (its records come in order: the local bytes came first).
  ASSERT_TRUE(Download("198.51.100.2", "probe"));
  const auto after = ns_.LinkCounters("pc", "v0");
  const double internet = static_cast<double>(after.rx - local.rx);
  EXPECT_GT(internet, kProbeBytes);
  EXPECT_NEAR(static_cast<double>(WaitForCounted(source, 0, internet)), internet, internet * 0.01);
  const auto record = source.FinalRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_LT(record->rxBytes, local.rx - before.rx);
}

TEST_F(TrafficTest, CaptureSurvivesALinkGoingDownAndALinkMadeAnew) {
  CLanCaptureSource source(driver_, clock_);
  OpenOnV0(source);

  // Down and up again: the same interface. Each time, the capture counts again before the
  // measured download (it may need a moment to find the link), and counts all of it.
  const auto downloadIsCounted = [&] {
    ASSERT_TRUE(WaitUntilCounting(source)) << "the capture counts nothing after the link came back";
    const auto before = ns_.LinkCounters("pc", "v0");
    const std::uint64_t counted = Counted(source);
    ASSERT_TRUE(Download("198.51.100.2"));
    const auto after = ns_.LinkCounters("pc", "v0");
    const double kernel = static_cast<double>(after.rx - before.rx);
    EXPECT_NEAR(static_cast<double>(WaitForCounted(source, counted, kernel)), kernel, kernel * 0.01);
    EXPECT_TRUE(source.Running());
  };
  ASSERT_TRUE(ns_.Run("pc", "ip link set v0 down"));
  ASSERT_TRUE(PcLinkUp());
  downloadIsCounted();

  // Deleted and made again under the same name: a new interface.
  ASSERT_TRUE(ns_.Run("pc", "ip link del v0"));
  ASSERT_TRUE(ns_.Veth("pc", "v0", "router", "r0"));
  ASSERT_TRUE(ns_.Run("router", "ip addr add 10.99.1.1/24 dev r0 && ip link set r0 up"));
  ASSERT_TRUE(PcLinkUp());
  downloadIsCounted();
}

// The driver itself, counting in the kernel where eBPF is allowed and through its ring where it
// is refused: its records hold a download from the Internet as the kernel counted it, and no
// frame is lost.
TEST_F(TrafficTest, TheDriverCountsLikeTheKernelInTheKernelAndThroughItsRing) {
  ASSERT_NO_FATAL_FAILURE(EnterPc());
  const bool allowed = test::BpfAllowed();
  struct Way {
    const char* name;
    bool refuseBpf;
    bool inKernel;
  };
  for (const Way way : {Way{"eBPF as the machine allows it", false, allowed},
                        Way{"eBPF refused", true, false}}) {
    SCOPED_TRACE(way.name);
    std::unique_ptr<ICaptureHandle> handle;
    {
      test::BpfRefusal refusal(way.refuseBpf);
      std::string error;
      handle = driver_.Open("v0", error);
      ASSERT_NE(handle, nullptr) << error;
    }
    EXPECT_EQ(CountsInKernel(*handle), way.inKernel);
    ASSERT_TRUE(handle->SetFilter(0x0A630102, 0xFFFFFF00, {}));  // 10.99.1.2/24

    std::mutex mutex;
    capture::StatsCounts counted;
    const auto add = [&](std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(mutex);
      capture::WalkRecords(bytes, [&](const capture::RecordHeader&, std::span<const std::uint8_t> data) {
        if (const auto counts = capture::ParseStats(data))
          for (const int side : {capture::kReceived, capture::kTransmitted})
            counted.bytes[side] += counts->bytes[side];
      });
    };
    const auto bytes = [&](int side) {
      std::lock_guard lock(mutex);
      return static_cast<double>(counted.bytes[side]);
    };
    std::vector<std::uint8_t> buffer(4096);
    std::thread reader([&] {
      for (;;) {
        const auto read = handle->Read(buffer);
        if (read.status == ICaptureHandle::ReadStatus::Woken) return;
        if (read.status == ICaptureHandle::ReadStatus::Data) add(std::span(buffer.data(), read.length));
      }
    });
    std::this_thread::sleep_for(200ms);  // the filter is in, and what came before is counted
    handle->Flush(buffer);
    {
      std::lock_guard lock(mutex);
      counted = {};
    }
    const auto before = ns_.LinkCounters("pc", "v0");
    EXPECT_TRUE(Download("198.51.100.2"));
    const auto after = ns_.LinkCounters("pc", "v0");
    const double kernelRx = static_cast<double>(after.rx - before.rx);
    const double kernelTx = static_cast<double>(after.tx - before.tx);
    for (const auto end = Clock::now() + kPatience;
         std::abs(bytes(capture::kReceived) - kernelRx) > kernelRx * 0.01 && Clock::now() < end;)
      std::this_thread::sleep_for(100ms);
    handle->Wake();
    reader.join();

    EXPECT_GT(kernelRx, kDownloadBytes);
    EXPECT_NEAR(bytes(capture::kReceived), kernelRx, kernelRx * 0.01);
    EXPECT_NEAR(bytes(capture::kTransmitted), kernelTx, kernelTx * 0.01);
    EXPECT_EQ(handle->Dropped(), 0u);
    std::printf("%s: rx %.0f (kernel %.0f), tx %.0f (kernel %.0f)\n", way.name,
                bytes(capture::kReceived), kernelRx, bytes(capture::kTransmitted), kernelTx);
  }
}

TEST_F(TrafficTest, InterfaceStatisticsOfADvbAdapterFollowTheDownload) {
  ASSERT_NO_FATAL_FAILURE(EnterPc());
  const auto dvb = CLinuxAdapterLister{std::filesystem::path()}.DvbList();
  const AdapterInfo* v0 = Named(dvb, "v0");
  ASSERT_NE(v0, nullptr);
  NetlinkLinkStats stats;
  CIfStatsSource source(stats, clock_);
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
