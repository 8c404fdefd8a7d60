// Dial-up records from the watcher's connection counts, the stop procedure, and teardown.
#include "engine_fixture.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

// Drives dial-up mode through ScriptedRas events and through the values of the last
// ScriptedCounters source handed out.
class DialupLifecycle : public EngineFixture {
 protected:
  void Connected(const std::string& name) {
    host->ras.Connect(name);
    // Waits until the pages preview a record not named after an adapter, which is the dial-up one.
    RunUntil([&] { return !ShownConnection().empty(); });
  }
  void Disconnected(const std::string& name, std::size_t finishedAfter) {
    host->ras.Disconnect(name);
    // The disconnect is reported from the watcher's thread, so the test waits on the count of
    // stored records.
    RunUntil([&] { return Finished().size() == finishedAfter; });
  }
  void Totals(std::int32_t rx, std::int32_t tx) {
    // Needs the counters pointer left by a default dial-up set-up, not one built through
    // makeCounters.
    host->counters->values[CounterRxTotal] = rx;
    host->counters->values[CounterTxTotal] = tx;
  }
};

TEST_F(DialupLifecycle, ConnectionBecomesOneFinishedRecord) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  Connected("Orvel DSL");
  Totals(50'000, 4'000);
  loop.Advance(550ms);  // first reading: the record's base
  Totals(1'050'000, 6'000);
  loop.Advance(60s);
  Disconnected("Orvel DSL", 1);
  const CConnectionInfo& record = Finished()[0];
  EXPECT_EQ(record.name, "Orvel DSL");
  // 1,050,000 - 50,000 and 6,000 - 4,000: the record counts from its first reading, not from zero.
  EXPECT_EQ(record.rxBytes, 1'000'000u);
  EXPECT_EQ(record.txBytes, 2'000u);
  // The virtual clock had not moved when the connection came up.
  EXPECT_EQ(record.start, Start());
  EXPECT_GE(record.duration, 60);
  EXPECT_EQ(Rx(), 0);
}

TEST_F(DialupLifecycle, EntryNamesAndTheirSpecialCase) {
  struct Case { const char* entry; const char* logged; };
  const Case cases[] = {{"oVsW-Internal SETTINGS", "Onvia Software"},
                        {"Zuhause (Müller)", "Zuhause (Müller)"}};
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  std::size_t finished = 0;
  for (const Case& c : cases) {
    Connected(c.entry);
    EXPECT_EQ(ShownConnection(), c.logged);
    Totals(10, 10);
    loop.Advance(550ms);
    Totals(20, 20);
    loop.Advance(550ms);
    Disconnected(c.entry, ++finished);
    EXPECT_EQ(Finished().back().name, c.logged);
  }
}

TEST_F(DialupLifecycle, FailedDialWhileNoneIsUpStartsNothing) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  // Announces Disconnected while no entry is active.
  host->ras.FailDial();
  host->ras.Connect("A");  // a later real connection still arrives in order
  RunUntil([&] { return ShownConnection() == "A"; });
  EXPECT_TRUE(Finished().empty());
}

TEST_F(DialupLifecycle, FailedSetUpWhileConnectedStopsCleanly) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  Connected("A");
  // The next set-up fails and, with dialupSourceOnFailure false, gets no counter source.
  host->dialupResult = 1;
  EXPECT_EQ(engine->SetMode(RAS, "x"), S_FALSE);
  EXPECT_EQ(Finished().size(), 1u) << "the running record is kept, not lost";
  loop.Advance(2s);  // ticks without a source
  host->ras.Disconnect("A");
  host->ras.Connect("B");
  loop.Advance(2s);
  // Without a counter source no rate is reported, even though B is connected.
  EXPECT_EQ(Rx(), 0);
  EXPECT_FALSE(Running());
}

TEST_F(DialupLifecycle, RestartWhileConnectedContinuesInANewRecord) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  Connected("A");
  Totals(1000, 1000);
  loop.Advance(550ms);
  Totals(3000, 1000);
  loop.Advance(550ms);
  ASSERT_EQ(engine->SetMode(Satellite, ""), S_OK);
  ASSERT_EQ(Finished().size(), 1u);
  // 3000 - 1000, counted over the two ticks before the restart.
  EXPECT_EQ(Finished()[0].rxBytes, 2000u);
  EXPECT_EQ(ShownConnection(), "A") << "the connection still up gets a new record at once";
  Totals(3000, 1000);  // the new source reads on from where the counters are
  loop.Advance(550ms);
  Totals(3500, 1000);
  loop.Advance(550ms);
  engine->SetMode(0, "");
  ASSERT_EQ(Finished().size(), 3u);  // dial-up and (empty) DVB record
  // 3500 - 3000: the new record's base is the counters at its first reading.
  EXPECT_EQ(Finished()[1].rxBytes, 500u);
}

TEST_F(DialupLifecycle, PollingWatcherFindsConnectionsToo) {
  // Notifiers created from now on report Registered() as false.
  host->ras.registered = false;
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  Connected("polled");
  EXPECT_EQ(ShownConnection(), "polled");
}

TEST_F(DialupLifecycle, TeardownWhileTheWatcherWaitsAndWithReportsPending) {
  ASSERT_EQ(engine->Init(RAS, ""), S_OK);
  host->ras.Connect("A");
  // The Connected report is still pending on the loop when the watcher restarts.
  engine->Init(RAS, "");  // restarts the watcher
  engine.reset();         // joins the worker; nothing is left running
  loop.RunPending();      // reports posted before the end find nobody
  loop.Advance(2s);
  // No timer is left behind once the engine is gone.
  EXPECT_EQ(loop.TimerCount(), 0u);
}

}  // namespace
}  // namespace ratimo
