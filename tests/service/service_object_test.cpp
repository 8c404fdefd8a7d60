// The service object against a scripted engine, dial-up connections and telephone lines.
#include <gtest/gtest.h>

#include "common/registry_keys.h"
#include "platform/fake/ras_fake.h"
#include "platform/fake/virtual_time.h"
#include "service/core/ratimo_factory.h"
#include "service/core/service_object.h"
#include "service/host/bus_interface.h"
#include "tests/service/service_test_support.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// Only a hung watcher takes this long.
constexpr auto kPatience = 30s;

// Builds the service object from its parts: a registry in a temporary folder, a virtual clock
// driving a virtual event loop, fake dial-up and telephony, an event recorder and an optimizer,
// with the engine supplied per test.
class ServiceObjectTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so the folder exists before the registry opens
  // in it and the clock before the loop uses it; the optimizer writes two files inside the folder.
  ServiceObjectTest()
      : registry_(test::OpenRegistry(folder_)),
        loop_(clock_),
        optimizer_(*registry_, {folder_.path() / "sysctl.d/60-ratimo-dsl.conf", folder_.path() / "tcp_rmem"}) {}

  // Destroys the object first, while the registry, loop and fakes it refers to still exist.
  ~ServiceObjectTest() override { object_.reset(); }

  // A failing ASSERT here returns only from Seed; the calling test goes on.
  void Seed(const char* key, const char* name, RegValue value) {
    ASSERT_EQ(registry_->SetValue(RegRoot::HKLM, key, name, value), REG_OK);
  }

  std::optional<RegValue> Stored(const char* name) {
    return registry_->GetValue(RegRoot::HKLM, keys::kSettings, name);
  }

  ServiceParts Parts() {
    // The last part is the line check: it counts each call and answers with checkDslResult_, so
    // tests choose its result.
    return {*registry_, loop_, clock_, ras_, telephony_, events_, optimizer_, [this] {
              ++checkDslCalls_;
              return checkDslResult_;
            }};
  }

  // Constructs the object; the engine stays reachable for scripting.
  HRESULT Construct() {
    auto engine = std::make_shared<test::FakeEngine>();
    // The object shares ownership of the engine; engine_ stays valid while object_ lives.
    engine_ = engine.get();
    // prepare_ runs before construction, so Init or put_LogEnabled can be scripted to fail.
    if (prepare_) prepare_(*engine);
    object_ = std::make_unique<ServiceObject>(Parts(), engine);
    HRESULT hr = object_->Construct();
    if (Succeeded(hr)) WaitForEvents(1);  // the monitor's first count
    return hr;
  }

  // Runs the loop until `count` events have been raised in all (the watcher posts from its thread).
  void WaitForEvents(std::size_t count) {
    // Runs what is already queued without waiting, then waits up to kPatience per round until
    // `count` events exist; a round that finds nothing ends the loop and the assertion fails.
    loop_.RunPending();
    while (events_.events.size() < count && loop_.WaitAndRunPending(kPatience)) {
    }
    ASSERT_GE(events_.events.size(), count) << ::testing::PrintToString(events_.events);
  }

  // Waits for the watcher's report of what just happened and runs it.
  void RunWatcherReport() { ASSERT_TRUE(loop_.WaitAndRunPending(kPatience)) << "the watcher reported nothing"; }

  // Hands back the events recorded so far and leaves the list empty, so each check sees only what
  // came since the last take.
  Events TakeEvents() { return std::exchange(events_.events, {}); }

  test::TempFolder folder_;
  std::unique_ptr<Registry> registry_;
  fake::VirtualClock clock_;
  fake::VirtualEventLoop loop_;
  fake::FakeRas ras_;
  test::FakeTelephony telephony_;
  test::EventRecorder events_;
  TcpOptimizer optimizer_;
  std::function<void(test::FakeEngine&)> prepare_;
  // What the line check answers, and how often it was asked.
  HRESULT checkDslResult_ = S_OK;
  int checkDslCalls_ = 0;
  // Not owning; points into the engine that object_ holds.
  test::FakeEngine* engine_ = nullptr;
  std::unique_ptr<ServiceObject> object_;
};

TEST_F(ServiceObjectTest, ConstructionSetsUpEngineMonitorsAndSavesSettings) {
  Seed(keys::kSettings, "Mode", RegValue::Dword(2));
  Seed(keys::kSettings, "Service", RegValue::Sz("eth1"));
  Seed(keys::kSettings, "Logging", RegValue::Dword(1));
  ras_.SetSilently({"DSL"});
  ASSERT_EQ(Construct(), S_OK);
  // The stored Mode 2 and Service eth1 reach Init, and Logging 1 becomes put_LogEnabled with
  // VARIANT_TRUE, which is -1.
  EXPECT_EQ(engine_->calls, (Events{"Init 2 eth1", "put_LogEnabled -1"}));
  EXPECT_EQ(TakeEvents(), Events{"RasNotify 0 1"});
  // LAN mode: no telephony monitor.
  EXPECT_FALSE(telephony_.running);
  // The boolean is stored as VARIANT_TRUE widened to a DWORD: -1 becomes 0xFFFFFFFF.
  EXPECT_EQ(Stored("TapiMonitor")->AsDword(), 0xFFFFFFFFu);
  EXPECT_EQ(Stored("Service")->AsString(), "eth1");
  std::int32_t count = 0;
  EXPECT_EQ(object_->get_nRasConnected(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(ServiceObjectTest, EngineFailureFailsConstructionAndTheFactoryRemembersIt) {
  // Each round makes a different engine call fail through a pointer to the result member.
  for (auto failing : {&test::FakeEngine::initResult, &test::FakeEngine::logEnabledResult}) {
    int constructions = 0;
    RatimoFactory factory([&](std::unique_ptr<ServiceObject>& object) {
      ++constructions;
      prepare_ = [failing](test::FakeEngine& engine) { engine.*failing = E_FAIL; };
      HRESULT hr = Construct();
      if (Succeeded(hr)) object = std::move(object_);
      return hr;
    });
    ServiceObject* object = nullptr;
    // The second Get gives the remembered failure without constructing again, and the output stays
    // null.
    EXPECT_EQ(factory.Get(object), E_FAIL);
    EXPECT_EQ(factory.Get(object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(constructions, 1);
  }
}

TEST_F(ServiceObjectTest, FactoryHandsOutOneObject) {
  int constructions = 0;
  RatimoFactory factory([&](std::unique_ptr<ServiceObject>& object) {
    ++constructions;
    HRESULT hr = Construct();
    object = std::move(object_);
    return hr;
  });
  ServiceObject *first = nullptr, *second = nullptr;
  ASSERT_EQ(factory.Get(first), S_OK);
  ASSERT_EQ(factory.Get(second), S_OK);
  // Both calls receive the same pointer from a single construction.
  EXPECT_EQ(first, second);
  EXPECT_EQ(constructions, 1);
  factory.Release();
}

TEST_F(ServiceObjectTest, TelephonyMonitorRunsOnlyInRasModeWithTheSettingOn) {
  // With nothing seeded, construction starts the telephony monitor.
  ASSERT_EQ(Construct(), S_OK);
  EXPECT_TRUE(telephony_.running);
  EXPECT_EQ(object_->SetMode(LAN, "eth0"), S_OK);
  EXPECT_FALSE(telephony_.running);
  // Switching the setting on outside RAS mode does not start it.
  EXPECT_EQ(object_->put_TapiMonitor(VARIANT_TRUE), S_OK);
  EXPECT_FALSE(telephony_.running);
  EXPECT_EQ(object_->SetMode(RAS, ""), S_OK);
  EXPECT_TRUE(telephony_.running);
  EXPECT_EQ(object_->put_TapiMonitor(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(telephony_.running);
  EXPECT_EQ(object_->SetMode(RAS, ""), S_OK);
  EXPECT_FALSE(telephony_.running);
  // An engine that does not accept the mode with S_OK stops it too.
  EXPECT_EQ(object_->put_TapiMonitor(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(telephony_.running);
  engine_->setModeResult = S_FALSE;
  EXPECT_EQ(object_->SetMode(RAS, ""), S_FALSE);
  EXPECT_FALSE(telephony_.running);
}

TEST_F(ServiceObjectTest, SetModePassesTheModeMappedAndStoresItAsGiven) {
  ASSERT_EQ(Construct(), S_OK);
  TakeEvents();
  struct {
    std::int32_t mode;
    const char* engineCall;
  } cases[] = {{0, "SetMode 1 a"}, {1, "SetMode 1 a"}, {2, "SetMode 2 a"}, {3, "SetMode 3 a"}, {7, "SetMode 1 a"}};
  for (const auto& c : cases) {
    engine_->calls.clear();
    EXPECT_EQ(object_->SetMode(c.mode, "a"), S_OK);
    EXPECT_EQ(engine_->calls, Events{c.engineCall}) << c.mode;
    EXPECT_EQ(TakeEvents(), Events{"ModeChanged " + std::to_string(c.mode)});
    std::int32_t mode = -5;
    EXPECT_EQ(object_->get_mode(&mode), S_OK);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(Stored("Mode")->AsDword(), static_cast<std::uint32_t>(c.mode));
  }
}

TEST_F(ServiceObjectTest, FailingEngineFailsSetModeWithoutEventOrSave) {
  ASSERT_EQ(Construct(), S_OK);
  TakeEvents();
  // Whatever failure the engine returns is handed to the caller unchanged.
  engine_->setModeResult = static_cast<HRESULT>(0x80070015);
  EXPECT_EQ(object_->SetMode(LAN, "eth9"), static_cast<HRESULT>(0x80070015));
  EXPECT_TRUE(TakeEvents().empty());
  // Mode stays 1, the value construction saved.
  EXPECT_EQ(Stored("Mode")->AsDword(), 1u);
}

TEST_F(ServiceObjectTest, PutsReachTheRegistryOnlyAtTheNextSetMode) {
  ASSERT_EQ(Construct(), S_OK);
  EXPECT_EQ(object_->put_Product(Orvel_Satellite), S_OK);
  EXPECT_EQ(object_->put_SDSL(VARIANT_TRUE), S_OK);
  EXPECT_EQ(object_->put_Router(VARIANT_TRUE), S_OK);
  EXPECT_EQ(object_->put_LAN(VARIANT_TRUE), S_OK);
  EXPECT_EQ(object_->put_LogEnabled(VARIANT_TRUE), S_OK);
  // Logging reaches the engine at once, and the getters return the new values, while the registry
  // still holds 0 for each.
  EXPECT_EQ(engine_->logEnabled, VARIANT_TRUE);
  std::int32_t product = -1;
  VariantBool flag = 0;
  EXPECT_EQ(object_->get_Product(&product), S_OK);
  EXPECT_EQ(product, Orvel_Satellite);
  EXPECT_EQ(object_->get_Router(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  for (const char* name : {"Product", "SDSL", "Router", "LAN", "Logging"})
    EXPECT_EQ(Stored(name)->AsDword(), 0u) << name;
  EXPECT_EQ(object_->SetMode(RAS, ""), S_OK);
  // SetMode saves the pending values: the product as 2 and each boolean as 0xFFFFFFFF.
  EXPECT_EQ(Stored("Product")->AsDword(), 2u);
  for (const char* name : {"SDSL", "Router", "LAN", "Logging"})
    EXPECT_EQ(Stored(name)->AsDword(), 0xFFFFFFFFu) << name;
}

TEST_F(ServiceObjectTest, ChosenAdapterStaysStoredWhenTheEngineFellBack) {
  Seed(keys::kSettings, "Mode", RegValue::Dword(2));
  Seed(keys::kSettings, "Service", RegValue::Sz("usb0"));
  // The engine measures eth0 although usb0 was chosen.
  prepare_ = [](test::FakeEngine& engine) { engine.measuredService = "eth0"; };
  ASSERT_EQ(Construct(), S_OK);
  EXPECT_EQ(Stored("Service")->AsString(), "usb0");
  std::string measured;
  EXPECT_EQ(object_->get_Service(&measured), S_OK);
  EXPECT_EQ(measured, "eth0");
  // Without a choice the engine's adapter is stored; a choice differing only in case takes
  // the engine's spelling.
  EXPECT_EQ(object_->SetMode(LAN, ""), S_OK);
  EXPECT_EQ(Stored("Service")->AsString(), "eth0");
  EXPECT_EQ(object_->SetMode(LAN, "ETH0"), S_OK);
  EXPECT_EQ(Stored("Service")->AsString(), "eth0");
}

TEST_F(ServiceObjectTest, SetupConfigIsSeenOnceAndAppliedOnce) {
  // A setup configuration in the main key: the engine is initialised with mode 2 and no adapter.
  Seed(keys::kMain, "Config", RegValue::Dword(0x00010102));
  ASSERT_EQ(Construct(), S_OK);
  VariantBool pending = 0;
  EXPECT_EQ(object_->get_SetupConfig(&pending), S_OK);
  EXPECT_EQ(pending, VARIANT_TRUE);
  EXPECT_EQ(object_->get_SetupConfig(&pending), S_OK);
  EXPECT_EQ(pending, VARIANT_FALSE);
  EXPECT_EQ(engine_->calls.front(), "Init 2 ");
  // A second object no longer sees the configuration, so the first one consumed it.
  object_.reset();
  ASSERT_EQ(Construct(), S_OK);
  EXPECT_EQ(object_->get_SetupConfig(&pending), S_OK);
  EXPECT_EQ(pending, VARIANT_FALSE);
}

TEST_F(ServiceObjectTest, ForwardsToTheEngine) {
  ASSERT_EQ(Construct(), S_OK);
  std::int32_t rx = 0, tx = 0;
  EXPECT_EQ(object_->get_RxBitrate(&rx), S_OK);
  EXPECT_EQ(object_->get_TxBitrate(&tx), S_OK);
  EXPECT_EQ(rx, 1234);
  EXPECT_EQ(tx, 567);
  std::vector<std::string> services, descriptions;
  std::vector<std::int32_t> addresses;
  engine_->calls.clear();
  // As with SetMode, modes 0 and 7 reach the engine as 1.
  for (std::int32_t mode : {0, 7, 2, 3})
    EXPECT_EQ(object_->GetNicList(mode, &services, &descriptions, &addresses), S_OK);
  EXPECT_EQ(services, (Events{"eth0", "wlan0"}));
  // The engine answers S_FALSE; ClearLog gives S_OK all the same.
  EXPECT_EQ(object_->ClearLog(3), S_OK);
  EXPECT_EQ(engine_->calls, (Events{"GetNicList 1", "GetNicList 1", "GetNicList 2", "GetNicList 3", "ClearLog 3"}));
  std::int32_t code = 0;
  std::string text;
  EXPECT_EQ(object_->get_LastError(&code, &text), S_OK);
  EXPECT_EQ(text, "Kein Netzwerkadapter verfügbar.");
  // The line check's own answer reaches the caller, whatever it is.
  for (HRESULT answer : {S_OK, S_FALSE, E_FAIL}) {
    checkDslResult_ = answer;
    EXPECT_EQ(object_->CheckDSL(), answer);
  }
  EXPECT_EQ(checkDslCalls_, 3);
}

TEST_F(ServiceObjectTest, NullOutPointersGiveSFalse) {
  ASSERT_EQ(Construct(), S_OK);
  std::vector<std::string> list;
  std::vector<std::int32_t> numbers;
  std::string text;
  std::int32_t number = 0;
  VariantBool flag = 0;
  // Each call has one null out pointer and gets S_FALSE.
  EXPECT_EQ(object_->get_RxBitrate(nullptr), S_FALSE);
  EXPECT_EQ(object_->get_Service(nullptr), S_FALSE);
  EXPECT_EQ(object_->get_nRasConnected(nullptr), S_FALSE);
  EXPECT_EQ(object_->GetNicList(1, &list, nullptr, &numbers), S_FALSE);
  EXPECT_EQ(object_->GetHtmlLog(&text, &text, nullptr, &text, &text), S_FALSE);
  EXPECT_EQ(object_->get_LastError(&number, nullptr), S_FALSE);
  EXPECT_EQ(object_->get_SetupConfig(nullptr), S_FALSE);
  EXPECT_EQ(object_->GetDslConfig(&number, &number, &flag, nullptr), S_FALSE);
}

TEST_F(ServiceObjectTest, DslConfigIsReadInOrderAndStopsAtTheFirstMissingValue) {
  ASSERT_EQ(Construct(), S_OK);
  struct {
    std::vector<std::pair<const char*, std::uint32_t>> values;
    std::int32_t rx, tx;
    VariantBool fastPath, available;
  } cases[] = {
      {{}, -1, -1, 5, VARIANT_FALSE},
      {{{"US", 1024}}, -1, 1024, 5, VARIANT_FALSE},
      {{{"US", 1024}, {"FP", 1}}, -1, 1024, 5, VARIANT_FALSE},
      {{{"US", 1024}, {"DS", 16000}}, 16000, 1024, 5, VARIANT_FALSE},
      {{{"US", 1024}, {"DS", 16000}, {"FP", 2}}, 16000, 1024, VARIANT_TRUE, VARIANT_TRUE},
      {{{"US", 1024}, {"DS", 16000}, {"FP", 0}}, 16000, 1024, VARIANT_FALSE, VARIANT_TRUE},
  };
  for (const auto& c : cases) {
    // Clears the previous case's values.
    registry_->DeleteKey(RegRoot::HKLM, keys::kMain);
    for (const auto& [name, value] : c.values) Seed(keys::kMain, name, RegValue::Dword(value));
    std::int32_t rx = -1, tx = -1;
    VariantBool fastPath = 5, available = 5;
    EXPECT_EQ(object_->GetDslConfig(&rx, &tx, &fastPath, &available), S_OK);
    EXPECT_EQ(std::tie(rx, tx, fastPath, available), std::tie(c.rx, c.tx, c.fastPath, c.available))
        << c.values.size();
  }
}

TEST_F(ServiceObjectTest, ConnectionChangesAreSignalled) {
  ASSERT_EQ(Construct(), S_OK);
  EXPECT_EQ(TakeEvents(), Events{"RasNotify 0 0"});
  ras_.Connect("DSL");
  // Events are not taken between steps, so the awaited totals grow by one per change.
  WaitForEvents(1);
  ras_.Connect("VPN");
  WaitForEvents(2);
  ras_.Disconnect("VPN");
  WaitForEvents(3);
  // The second number follows the count of connections: 1, 2, then 1 after VPN drops.
  EXPECT_EQ(TakeEvents(), (Events{"RasNotify 1 1", "RasNotify 1 2", "RasNotify 0 1"}));
  std::int32_t count = 0;
  EXPECT_EQ(object_->get_nRasConnected(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(ServiceObjectTest, FailedDialsAreThrottledAndNeedTheTelephonyMonitor) {
  ASSERT_EQ(Construct(), S_OK);
  // The first count was an event: errors wait 10 s after it.
  TakeEvents();
  ras_.FailDial();
  RunWatcherReport();
  EXPECT_TRUE(TakeEvents().empty());
  clock_.Advance(10001ms);
  ras_.FailDial();
  WaitForEvents(1);
  // The telephony monitor sees the same dial fail: only one error.
  telephony_.FailDial();
  EXPECT_EQ(TakeEvents(), Events{"RasError 0"});
  clock_.Advance(10001ms);
  // After another 10001 ms two telephony failures give a single error.
  telephony_.FailDial();
  telephony_.FailDial();
  EXPECT_EQ(TakeEvents(), Events{"RasError 1"});
  // Without the telephony monitor the dial-up monitor's failures are dropped.
  clock_.Advance(10001ms);
  EXPECT_EQ(object_->put_TapiMonitor(VARIANT_FALSE), S_OK);
  ras_.FailDial();
  RunWatcherReport();
  EXPECT_TRUE(TakeEvents().empty());
  // A connection change always goes out and silences errors for 10 s.
  ASSERT_EQ(object_->put_TapiMonitor(VARIANT_TRUE), S_OK);
  // The connection event opens a new window, so a failure 9000 ms later stays silent.
  ras_.Connect("DSL");
  WaitForEvents(1);
  clock_.Advance(9000ms);
  telephony_.FailDial();
  EXPECT_EQ(TakeEvents(), Events{"RasNotify 1 1"});
}

TEST_F(ServiceObjectTest, EndOfSessionWritesTheLogAndSleepPausesLanMeasurement) {
  Seed(keys::kSettings, "Mode", RegValue::Dword(2));
  Seed(keys::kSettings, "Service", RegValue::Sz("eth0"));
  ASSERT_EQ(Construct(), S_OK);
  engine_->calls.clear();
  // EndSession writes the log; the first Sleep(true) sets mode 0 with the same adapter, the second
  // does nothing, and Sleep(false) restores mode 2.
  object_->EndSession();
  object_->Sleep(true);
  object_->Sleep(true);
  object_->Sleep(false);
  EXPECT_EQ(engine_->calls, (Events{"WriteLog 0", "SetMode 0 eth0", "SetMode 2 eth0"}));
  ASSERT_EQ(object_->SetMode(RAS, ""), S_OK);
  engine_->calls.clear();
  // In RAS mode sleeping leaves the engine alone.
  object_->Sleep(true);
  EXPECT_TRUE(engine_->calls.empty());
}

TEST_F(ServiceObjectTest, DslOptimizedSwitchesTheOptimisation) {
  ASSERT_EQ(Construct(), S_OK);
  VariantBool optimized = 5;
  EXPECT_EQ(object_->get_DslOptimized(&optimized), S_OK);
  EXPECT_EQ(optimized, VARIANT_FALSE);
  EXPECT_EQ(object_->put_DslOptimized(VARIANT_TRUE), S_OK);
  EXPECT_EQ(object_->get_DslOptimized(&optimized), S_OK);
  EXPECT_EQ(optimized, VARIANT_TRUE);
  EXPECT_EQ(object_->put_DslOptimized(VARIANT_FALSE), S_OK);
  EXPECT_EQ(object_->get_DslOptimized(&optimized), S_OK);
  EXPECT_EQ(optimized, VARIANT_FALSE);
}

TEST_F(ServiceObjectTest, DispatchTableRepliesMatchTheirSignatures) {
  ASSERT_EQ(Construct(), S_OK);
  // Each dispatch entry is called with default values for its input signature; the concatenated
  // signatures of its output values must equal the declared output signature.
  for (const auto& entry : RatimoDispatchTable()) {
    std::vector<DispValue> out;
    const HRESULT hr = entry.invoke(*object_, EmptyValues(entry.inSignature), out);
    EXPECT_TRUE(Succeeded(hr)) << entry.name;
    std::string shape;
    for (const auto& value : out) shape += SignatureOf(value);
    EXPECT_EQ(shape, entry.outSignature) << entry.name;
    // Missing arguments are refused, not read past.
    if (!entry.inSignature.empty()) {
      EXPECT_EQ(entry.invoke(*object_, {}, out), E_INVALIDARG) << entry.name;
    }
  }
}

}  // namespace
}  // namespace ratimo
