// The dial-up counters over PPP links: differentiation, per-link deltas, 32-bit totals, set-up.
#include <gtest/gtest.h>

#include "engine/if_stats_source.h"
#include "engine/linux/dialup_counters.h"
#include "platform/fake/link_stats_fake.h"
#include "platform/fake/virtual_time.h"
#include "platform/netlink/netlink_ppp_links.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace ratimo {
namespace {

using namespace std::chrono_literals;

// Reads the four counters through Value: rates as signed 32-bit bytes per second, and totals cast
// to unsigned 32 bits because they wrap there. The links and the clock are fakes that each test
// sets by hand before every Collect.
class DialupCountersTest : public ::testing::Test {
 protected:
  std::int32_t Rx() { return counters_.Value(CounterRxRate); }
  std::int32_t Tx() { return counters_.Value(CounterTxRate); }
  std::uint32_t RxTotal() { return static_cast<std::uint32_t>(counters_.Value(CounterRxTotal)); }
  std::uint32_t TxTotal() { return static_cast<std::uint32_t>(counters_.Value(CounterTxTotal)); }

  fake::FakeLinkStats links_;
  fake::VirtualClock clock_;
  CDialupCounters counters_{links_, clock_};
};

// The first sample gives rates of 0, and the totals take the link's full counters. The second
// sample comes 500 ms later on the monotonic clock: 50'000 received bytes / 0.5 s = 100'000, and
// 5'000 / 0.5 s = 10'000. An unknown counter id reads 0.
TEST_F(DialupCountersTest, RatesAreDifferentiatedOverMonotonicTimeFromTheSecondSample) {
  links_.Set(7, 5000, 1000, true);
  links_.Set(3, 999'999, 999'999, false);  // not a PPP link: never counted
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(Rx(), 0);
  EXPECT_EQ(Tx(), 0);
  EXPECT_EQ(RxTotal(), 5000u);
  EXPECT_EQ(TxTotal(), 1000u);

  clock_.Advance(500ms);
  clock_.SetWallSeconds(1);  // the wall clock jumping back changes nothing
  links_.Set(7, 5000 + 50'000, 1000 + 5'000, true);
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(Rx(), 100'000);
  EXPECT_EQ(Tx(), 10'000);
  EXPECT_EQ(RxTotal(), 55'000u);
  EXPECT_EQ(counters_.Value(999), 0);
}

// Over 1 s link 4 adds 2'000 and the new link 9 adds its whole 3'000, so the rate is 5'000 and the
// total 10'000 + 5'000; transmitted is 100 + 100 + 300 = 500. After link 4 vanishes, only link 9's
// 1'000 moves the total. A round without counters keeps 4'000 as link 9's baseline, so the later
// 4'500 adds just 500.
TEST_F(DialupCountersTest, EachLinkAddsItsOwnDeltaAndAVanishedLinkNeverSubtracts) {
  links_.Set(4, 10'000, 100, true);
  ASSERT_TRUE(counters_.Collect());
  clock_.Advance(1000ms);
  links_.Set(4, 12'000, 200, true);
  links_.Set(9, 3'000, 300, true);  // a second connection came up: all it has is new
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(Rx(), 5'000);
  EXPECT_EQ(RxTotal(), 15'000u);
  EXPECT_EQ(TxTotal(), 500u);

  clock_.Advance(1000ms);
  links_.Remove(4);  // the first hangs up with 12'000 received
  links_.Set(9, 4'000, 300, true);
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(Rx(), 1'000);
  EXPECT_EQ(RxTotal(), 16'000u);

  clock_.Advance(1000ms);
  links_.SetWithoutCounters(9, true);  // unreadable for one round: counted neither twice nor 0
  ASSERT_TRUE(counters_.Collect());
  clock_.Advance(1000ms);
  links_.Set(9, 4'500, 300, true);
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(RxTotal(), 16'500u);
}

// ExactTotals stays empty until a Collect has read the links.
TEST_F(DialupCountersTest, NoTotalsBeforeTheFirstReading) {
  EXPECT_FALSE(counters_.ExactTotals());
  links_.Set(4, 10, 1, true);
  ASSERT_TRUE(counters_.Collect());
  ASSERT_TRUE(counters_.ExactTotals());
  EXPECT_EQ(counters_.ExactTotals()->rx, 10u);
}

// A link's end: what it carried up to its deletion counts, what its counters move by after its
// connection went down (frames it drops) does not, and a link that comes up again counts on.
TEST_F(DialupCountersTest, ALinkCountsUpToItsEndAndNotAfterItWentDown) {
  // Each step changes the links, collects, advances 550 ms and checks the received total. Traced:
  // link 4 gives 1'000 and then adds 500 as it reaches 1'500 and is deleted. Link 5, seen only
  // after its deletion, adds its 700. Link 6 adds 300, then 500 more up to going down. Its 900
  // while down and the 950 it shows on coming up add nothing, so 1'000 adds 50, and deleting it
  // while down adds nothing.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint64_t rxTotal;
  };
  const Step steps[] = {
      {"up", [&] { links_.Set(4, 1'000, 0, true); }, 1'000},
      {"deleted with more than its last reading", [&] { links_.Set(4, 1'500, 0, true); links_.Remove(4); }, 1'500},
      {"came and went between two readings", [&] { links_.Set(5, 700, 0, true); links_.Remove(5); }, 2'200},
      {"gone down", [&] { links_.Set(6, 300, 0, true); }, 2'500},
      {"", [&] { links_.Set(6, 800, 0, true); links_.SetDown(6); }, 3'000},
      {"counts while down", [&] { links_.Set(6, 900, 0, true); links_.SetDown(6); }, 3'000},
      {"up again", [&] { links_.Set(6, 950, 0, true); }, 3'000},
      {"", [&] { links_.Set(6, 1'000, 0, true); }, 3'050},
      {"deleted while down", [&] { links_.SetDown(6); links_.Remove(6); }, 3'050},
  };
  for (const Step& step : steps) {
    step.change();
    ASSERT_TRUE(counters_.Collect()) << step.what;
    clock_.Advance(550ms);
    EXPECT_EQ(counters_.ExactTotals()->rx, step.rxTotal) << step.what;
  }
}

// Going from 0xFFFF'F000 to 0x1'0000'1000 is a delta of 0x2000, and the total 0x1'0000'1000 shows
// as 0x1000 in 32 bits. When the counter falls to 100, the link counts as new and all 100 bytes
// are added.
TEST_F(DialupCountersTest, TotalsWrapAt32BitsAndLinkRestartsCountFromZero) {
  links_.Set(2, 0xFFFF'F000ull, 0, true);
  ASSERT_TRUE(counters_.Collect());
  clock_.Advance(550ms);
  links_.Set(2, 0x1'0000'1000ull, 0, true);
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(RxTotal(), 0x1000u);  // 2^32 + 0x1000, presented as the wrapped 32-bit value
  EXPECT_EQ(Rx(), BytesPerSecond(0x2000, 550));

  clock_.Advance(550ms);
  links_.Set(2, 100, 0, true);  // the index now belongs to a new link
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(RxTotal(), 0x1000u + 100u);
}

// A Collect whose listing fails returns false and keeps the earlier reading as the baseline, so
// 1'000 bytes over the 1 s since the first Collect gives a rate of 1'000.
TEST_F(DialupCountersTest, AFailedListingCollectsNothing) {
  links_.Set(1, 10, 10, true);
  ASSERT_TRUE(counters_.Collect());
  links_.FailReads(EPERM);
  EXPECT_FALSE(counters_.Collect());
  links_.FailReads(0);
  clock_.Advance(1000ms);
  links_.Set(1, 1010, 10, true);
  ASSERT_TRUE(counters_.Collect());
  EXPECT_EQ(Rx(), 1000);
}

// The setup result codes are 1 without kernel PPP, 2 when listing fails, 3 with an error text when
// a link has no counters, and 0 when ready. Only codes 1 and 2 leave the setup without a source.
TEST(DialupSetupTest, ResultsFollowWhatTheMachineCanDo) {
  fake::VirtualClock clock;
  struct Case {
    const char* what;
    bool supported;
    int readError;
    bool counters;
    int result;
    const char* text;
    bool source;
  };
  const Case cases[] = {
      {"no kernel PPP", false, 0, true, 1, "", false},
      {"links cannot be listed", true, EACCES, true, 2, "", false},
      {"a link without counters", true, 0, false, 3,
       "Der Leistungsindikator 'RAS/Bytes empfangen/s' ist nicht vorhanden.", true},
      {"ready", true, 0, true, 0, "", true},
  };
  for (const auto& c : cases) {
    fake::FakeLinkStats links;
    links.SetSupported(c.supported);
    links.FailReads(c.readError);
    if (c.counters)
      links.Set(5, 1, 1, true);
    else
      links.SetWithoutCounters(5, true);
    const DialupSetup setup = SetUpLinuxDialupCounters(links, clock);
    EXPECT_EQ(setup.result, c.result) << c.what;
    EXPECT_EQ(setup.errorText, c.text) << c.what;
    EXPECT_EQ(setup.source != nullptr, c.source) << c.what;
  }
}

// Support follows whether <root>/dev/ppp exists. The per-process temporary root starts without it,
// and an empty file created there makes Supported true.
TEST(DialupSetupTest, ThisMachineWithoutPppSupportGivesResult1) {
  const auto root = std::filesystem::temp_directory_path() / ("meas-ppp-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "dev");
  NetlinkPppLinks links(root);
  EXPECT_FALSE(links.Supported());
  std::ofstream(root / "dev/ppp");
  EXPECT_TRUE(links.Supported());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace ratimo
