// The sampling tick and the byte arithmetic of the running records.
#include "engine/counter_delta.h"
#include "engine/current_connection.h"
#include "engine/linux/dialup_counters.h"
#include "platform/fake/link_stats_fake.h"
#include "engine_fixture.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

TEST(CounterDelta, WrapsOnlyNearTheLimitOtherwiseRestarts) {
  struct Case { std::uint32_t previous, current; std::uint64_t delta; };
  const Case cases[] = {
      {100, 250, 150},
      {0xFF800000, 0x00100000, 0x100000000ull - 0xFF800000 + 0x00100000},  // wrap
      {0xFFFFFFFF, 0, 1},                                                   // wrap to zero
      {0x80000000, 0x100, 0x100},  // counter restarted: only what it shows now is new
      {0xFF000000, 5, 5},          // exactly at the threshold: a restart
      {7, 7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CounterDelta(c.previous, c.current), c.delta) << c.previous << " -> " << c.current;
  EXPECT_EQ(CounterDelta<std::uint64_t>(1u << 20, 5), 5u) << "64-bit counters restart, never wrap";
}

TEST(CurrentConnection, AccumulatesFromTheFirstReading) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> readings;
    std::uint64_t rxBytes;
  };
  const std::uint64_t k4G = 0x100000000ull;
  const Case cases[] = {
      {"plain", {1000, 1500, 4000}, 3000},
      {"one wrap", {0xFF000100, 0xFF800000, 0x00100000}, k4G - 0xFF000100 + 0x00100000},
      {"two wraps", {0x10, 0xFF800000, 0x200, 0xFFF00000, 0x300}, 2 * k4G - 0x10 + 0x300},
      {"restart keeps what was counted", {0x1000, 0x80000000, 0x100}, 0x80000000 - 0x1000 + 0x100},
      {"zero is no reading", {1000, 0, 1500}, 500},
      {"first reading zero", {0, 5000}, 5000},
  };
  for (const Case& c : cases) {
    CCurrentConnection connection;
    connection.Begin("RAS", 100);
    for (std::uint32_t reading : c.readings) connection.Update(reading, 1, 160);
    EXPECT_EQ(connection.Record()->rxBytes, c.rxBytes) << c.what;
    EXPECT_EQ(connection.Record()->duration, 60) << c.what;
  }
}

// A gigabit PPPoE line moves 100 MiB in one tick: the 32-bit totals pass their limit far below
// the last 16 MiB, where their wrap rule looks. The record takes the exact totals instead.
TEST_F(EngineFixture, GigabitDialupVolumeIsCountedInFull) {
  constexpr std::uint64_t kStep = 100ull << 20;
  fake::FakeLinkStats links;
  links.Set(5, 0, 0, true);
  host->makeCounters = [&] { return std::make_unique<CDialupCounters>(links, clock); };
  host->ras.Connect("Orvel DSL");
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  std::uint64_t sum = 0;
  for (int tick = 0; tick < 110; ++tick) {  // a minute
    loop.Advance(550ms);
    sum += kStep;
    links.Set(5, sum, sum / 4, true);
  }
  loop.Advance(550ms);
  host->ras.Disconnect("Orvel DSL");
  RunUntil([&] { return !Finished().empty(); });
  EXPECT_EQ(Finished()[0].rxBytes, sum);
  EXPECT_EQ(Finished()[0].txBytes, sum / 4);
  EXPECT_GT(sum, 2 * (1ull << 32));
}

// What passed after the last tick belongs to the record that is stored now, and nothing falls
// between a record that is cut and the fresh one.
TEST_F(EngineFixture, StoppedDialupRecordHoldsTheBytesAfterTheLastTick) {
  fake::FakeLinkStats links;
  links.Set(5, 1000, 100, true);
  host->makeCounters = [&] { return std::make_unique<CDialupCounters>(links, clock); };
  host->ras.Connect("Orvel DSL");
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  loop.Advance(550ms);
  links.Set(5, 1000 + 70'000, 100 + 7'000, true);
  loop.Advance(300ms);  // before the next tick
  ASSERT_EQ(engine->SetMode(0, ""), S_OK);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].rxBytes, 70'000u);
  EXPECT_EQ(Finished()[0].txBytes, 7'000u);
}

// A connection's record holds what its PPP link carried from its first byte to its end, however
// the link comes and goes around the ticks, and nothing of it lands in the next connection's.
TEST_F(EngineFixture, DialupRecordsHoldWhatTheirLinksCarried) {
  fake::FakeLinkStats links;
  host->makeCounters = [&] { return std::make_unique<CDialupCounters>(links, clock); };
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  const auto carried = [&](int link, std::uint64_t rx) { links.Set(link, rx, rx / 10, true); };
  struct Case {
    const char* what;
    std::function<void(int link)> beforeReport;  // the link is up and counted when this begins
    std::function<void(int link)> afterStored;
    std::uint64_t rx;
  };
  const Case cases[] = {
      {"bytes before the first tick and after the last, deleted before the report",
       [&](int link) {
         loop.Advance(550ms);
         carried(link, 100'000);
         loop.Advance(550ms);
         carried(link, 130'000);
         links.Remove(link);
       },
       [](int) {}, 130'000},
      {"shorter than a tick",
       [&](int link) {
         carried(link, 7'000);
         links.Remove(link);
       },
       [](int) {}, 7'000},
      {"down at the report, frames counted while down before its deletion",
       [&](int link) {
         loop.Advance(550ms);
         carried(link, 50'000);
         links.SetDown(link);
       },
       [&](int link) {
         carried(link, 53'000);
         links.SetDown(link);
         links.Remove(link);
       },
       50'000},
      {"the next connection", [&](int link) {
         loop.Advance(550ms);
         carried(link, 2'000);
       },
       [](int) {}, 2'000},
  };
  int link = 20;
  std::size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++link;
    carried(link, 1'000);  // what the link carried before the watcher reports it
    host->ras.Connect("Orvel DSL");
    RunUntil([&] { return !ShownConnection().empty(); });
    c.beforeReport(link);
    host->ras.Disconnect("Orvel DSL");
    RunUntil([&] { return Finished().size() == stored + 1; });
    ++stored;
    EXPECT_EQ(Finished().back().rxBytes, c.rx);
    EXPECT_EQ(Finished().back().txBytes, c.rx / 10);
    c.afterStored(link);
  }
}

TEST_F(EngineFixture, CutAndStoppedDvbRecordsHoldEveryByte) {
  ASSERT_EQ(engine->Init(Satellite, "dvb0"), S_OK);
  loop.Advance(550ms);  // the DVB record begins at the first update
  struct Step { std::function<void()> cut; std::uint64_t rx; };
  const Step steps[] = {
      {[&] { engine->WriteLog(0); }, 40'000},
      {[&] { clock.SetWallSeconds(*FromLocalTime(2024, 3, 31, 0, 0, 1)); loop.Advance(550ms); }, 5'000},
      {[&] { engine->WriteLog(0); }, 0},
      {[&] { ASSERT_EQ(engine->SetMode(0, ""), S_OK); }, 123},
  };
  for (const Step& step : steps) {
    loop.Advance(550ms);
    host->linkStats.links[7].rxBytes += step.rx;  // after the last tick
    step.cut();
  }
  ASSERT_EQ(Finished().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Finished()[i].rxBytes, steps[i].rx) << "record " << i;
}

// A capture that fails after the open leaves no rate behind and is told like a failed open.
TEST_F(EngineFixture, FailedCaptureZeroesTheRatesAndIsReported) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  host->capture->rxRate = 9000;
  host->capture->txRate = 800;
  host->capture->record->rxBytes = 4711;
  loop.Advance(550ms);
  ASSERT_EQ(Rx(), 9000);
  EXPECT_EQ(LastError(), std::make_pair(0, std::string()));

  host->capture->failed = true;
  host->capture->running = false;
  host->capture->errorText = "Der Netzwerkadapter 'Adapter eth1' konnte nicht geöffnet werden!\n\n  eth1\n  read error: x";
  loop.Advance(550ms);
  EXPECT_EQ(Rx(), 0);
  EXPECT_EQ(Tx(), 0);
  EXPECT_FALSE(Running());
  EXPECT_EQ(LastError(), std::make_pair(4, host->capture->errorText));
  // A new set-up measures again and clears the report; the old record is stored.
  ASSERT_EQ(engine->SetMode(LAN, "eth10"), S_OK);
  EXPECT_EQ(LastError(), std::make_pair(0, std::string()));
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].rxBytes, 4711u);
}

TEST_F(EngineFixture, DialupRatesNeedAnActiveConnection) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  host->counters->values = {{CounterRxRate, 4000}, {CounterTxRate, 300},
                            {CounterRxTotal, 100000}, {CounterTxTotal, 2000}};
  loop.Advance(1100ms);
  EXPECT_EQ(Rx(), 0) << "counters without a connection";
  EXPECT_EQ(Tx(), 0);

  host->ras.Connect("Orvel DSL");
  RunUntil([&] { return ShownConnection() == "Orvel DSL"; });
  loop.Advance(550ms);
  EXPECT_EQ(Rx(), 4000);
  EXPECT_EQ(Tx(), 300);
  host->counters->values[CounterRxRate] = -1;  // a counter that could not be differentiated
  loop.Advance(550ms);
  EXPECT_EQ(Rx(), 0);
}

TEST_F(EngineFixture, LanRecordIsCutAtLocalMidnightAcrossDst) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  host->capture->rxRate = 1200;
  loop.Advance(550ms);
  EXPECT_EQ(Rx(), 1200);
  // 2024-03-31 is 23 hours long in Berlin: the cut must come at local midnight, not 24 h later.
  const std::int64_t midnight = *FromLocalTime(2024, 3, 31, 0, 0, 0);
  const std::int64_t nextMidnight = *FromLocalTime(2024, 4, 1, 0, 0, 0);
  ASSERT_EQ(nextMidnight - midnight, 23 * 3600);
  host->capture->record->rxBytes = 1;  // something to store
  loop.Advance(std::chrono::seconds(midnight - clock.WallSeconds() - 1));
  EXPECT_TRUE(Finished().empty());
  loop.Advance(1100ms);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].start, Start());
  loop.Advance(std::chrono::seconds(nextMidnight - clock.WallSeconds() - 1));
  EXPECT_EQ(Finished().size(), 1u);
  loop.Advance(1100ms);
  EXPECT_EQ(Finished().size(), 2u);
}

TEST_F(EngineFixture, DayCutComparesWholeDatesNotTheDayOfMonth) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  // The record began on the 29th of the previous month: same day number, other date.
  host->capture->record->start = *FromLocalTime(2024, 2, 29, 12, 0, 0);
  clock.SetWallSeconds(*FromLocalTime(2024, 3, 29, 12, 0, 0));
  loop.Advance(550ms);
  EXPECT_EQ(Finished().size(), 1u);
}

TEST_F(EngineFixture, SatelliteAddsDialupAndDvbRates) {
  host->ras.Connect("Rückkanal");
  ASSERT_EQ(engine->Init(Satellite, "dvb0"), S_OK);
  EXPECT_EQ(ShownConnection(), "Rückkanal") << "a connection already up is counted at set-up";
  host->counters->values = {{CounterRxRate, 700}, {CounterTxRate, 90}};
  loop.Advance(550ms);  // the DVB record begins at the first update
  host->linkStats.links[7].rxBytes += 5500;  // in 550 ms: 10000 bytes/s
  host->linkStats.links[7].txBytes += 550;
  loop.Advance(550ms);
  EXPECT_EQ(Rx(), 700 + 10000);
  EXPECT_EQ(Tx(), 90 + 1000);
}

TEST_F(EngineFixture, DvbCountersPassingThe32BitLimitCountTheBytesBetween) {
  host->linkStats.links[7] = LinkCounters{0xFFFFFFFFull - 255, 0};
  ASSERT_EQ(engine->Init(Satellite, "dvb0"), S_OK);
  loop.Advance(550ms);
  host->linkStats.links[7].rxBytes = 0x100000000ull + 256;
  loop.Advance(550ms);
  engine->WriteLog(0);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].rxBytes, 512u);
}

}  // namespace
}  // namespace ratimo
