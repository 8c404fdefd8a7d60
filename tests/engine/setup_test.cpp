// Setting a mode up: results, texts, what runs afterwards.
#include <fstream>

#include "engine_fixture.h"

namespace ratimo {
namespace {

// One row of the table below: the mode and service handed to SetMode, a script that changes the
// fake host between Init and SetMode, and the expected HRESULT, last error code and text, mode and
// running state afterwards. In every failing row modeAfter stays 2 while running is false, so a
// failed set-up keeps the mode from Init but stops measuring.
struct SetUpCase {
  const char* what;
  std::int32_t mode;
  const char* service;
  // Null leaves the host as EngineFixture built it; otherwise it runs after the successful Init,
  // so only the SetMode under test meets the changed host.
  std::function<void(fake::FakeHost&)> script;
  HRESULT hr;
  std::int32_t code;
  const char* text;
  std::int32_t modeAfter;  // the engine was in mode 2 on "eth1" before
  bool running;
};

// Each row runs on a fresh fixture, so no host change or engine state carries over from one case
// to the next.
class SetUpResults : public EngineFixture, public ::testing::WithParamInterface<SetUpCase> {};

// Init must succeed first, so every row starts from a running LAN set-up on "eth1". Every row
// expects a receive rate of 0 afterwards.
TEST_P(SetUpResults, ResultTextAndState) {
  const SetUpCase& c = GetParam();
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  if (c.script) c.script(*host);
  EXPECT_EQ(engine->SetMode(c.mode, c.service), c.hr);
  EXPECT_EQ(LastError(), std::make_pair(c.code, std::string(c.text)));
  EXPECT_EQ(Mode(), c.modeAfter);
  EXPECT_EQ(Running(), c.running);
  EXPECT_EQ(Rx(), 0);
}

// Modes 0 and 4 both end in mode 0, and mode 6 ends in mode 2 on "eth10". Failures return S_FALSE
// with a code per cause: 1 to 3 dial-up, 4 LAN, 5 DVB, 6 log.
const SetUpCase kSetUpCases[] = {
    {"off", 0, "", nullptr, S_OK, 0, "", 0, false},
    {"mode 4 is off", 4, "", nullptr, S_OK, 0, "", 0, false},
    {"mode 6 is LAN", 6, "eth10", nullptr, S_OK, 0, "", 2, true},
    {"dial-up", 1, "", nullptr, S_OK, 0, "", 1, true},
    {"no remote access", 1, "", [](fake::FakeHost& h) { h.dialupResult = 1; }, S_FALSE, 1, "", 2, false},
    {"device listing fails", 1, "", [](fake::FakeHost& h) { h.dialupResult = 2; }, S_FALSE, 2, "", 2, false},
    {"counters missing", 1, "",
     [](fake::FakeHost& h) {
       h.dialupResult = 3;
       // The row expects this same string as the error text, so the host's text reaches LastError
       // unchanged.
       h.dialupText = "Der Leistungsindikator 'RAS/Bytes gesendet' ist nicht vorhanden.";
       h.dialupSourceOnFailure = true;
     },
     S_FALSE, 3, "Der Leistungsindikator 'RAS/Bytes gesendet' ist nicht vorhanden.", 2, false},
    {"no LAN adapter", 2, "", [](fake::FakeHost& h) { h.adapters.lan.clear(); }, S_FALSE, 4,
     "Kein Netzwerkadapter verfügbar.", 2, false},
    {"LAN adapter fails to open", 2, "eth10",
     [](fake::FakeHost& h) {
       // A failed open gives code 4, the same code as a missing LAN adapter; only the text, taken
       // from captureErrorText, tells the two apart.
       h.captureOpenResult = -1;
       h.captureErrorText = "Der Netzwerkadapter 'Adapter eth10' konnte nicht geöffnet werden!";
     },
     S_FALSE, 4, "Der Netzwerkadapter 'Adapter eth10' konnte nicht geöffnet werden!", 2, false},
    {"satellite", 3, "dvb0", nullptr, S_OK, 0, "", 3, true},
    {"satellite keeps the dial-up message", 3, "",
     [](fake::FakeHost& h) {
       // The satellite set-up still succeeds with code 0, but the text from the failed dial-up
       // part stays as the last error text.
       h.dialupResult = 3;
       h.dialupText = "Der Leistungsindikator 'RAS/Bytes empfangen' ist nicht vorhanden.";
       h.dialupSourceOnFailure = true;
     },
     S_OK, 0, "Der Leistungsindikator 'RAS/Bytes empfangen' ist nicht vorhanden.", 3, true},
    {"no DVB adapter", 3, "", [](fake::FakeHost& h) { h.adapters.dvb.clear(); }, S_FALSE, 5,
     "Kein DVB-Adapter verfügbar.", 2, false},
    {"DVB interface gone", 3, "", [](fake::FakeHost& h) { h.linkStats.links.clear(); }, S_FALSE, 5,
     "Der DVB-Adapter 'Adapter dvb0' wurde nicht gefunden.", 2, false},
    {"log cannot be opened", 0, "",
     [](fake::FakeHost& h) {
       // With mode 0 requested, a log that cannot be opened still fails the set-up with code 6,
       // and the mode afterwards is 0.
       h.log.openOk = false;
       h.log.errorText = "Zugriff auf Ratmon.dat wurde verweigert.";
     },
     S_FALSE, 6, "Zugriff auf Ratmon.dat wurde verweigert.", 0, false},
};

// Test names come from `what`, with every character that is not a letter or digit turned into '_',
// e.g. "mode 4 is off" becomes "mode_4_is_off", since gtest parameter names may hold only letters,
// digits and '_'. The cast to unsigned char keeps std::isalnum away from negative char values.
INSTANTIATE_TEST_SUITE_P(Engine, SetUpResults, ::testing::ValuesIn(kSetUpCases),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

// A data folder that cannot be made is told in the German texts of the log's own file errors.
TEST_F(EngineFixture, DataFolderThatCannotBeMadeIsToldInGerman) {
  // A plain file stands where a folder is needed: once as the data folder itself, once as the
  // parent of a subfolder. Init then fails with log code 6.
  const auto file = std::filesystem::path(::testing::TempDir()) / "engine-plain-file";
  std::ofstream(file) << "x";
  struct Case { std::filesystem::path folder; std::string text; };
  const Case cases[] = {
      {file / "Orvel Ratimo", (file / "Orvel Ratimo").string() + " enthält eine ungültige Pfadangabe."},
      {file, file.string() + " enthält eine ungültige Pfadangabe."},
  };
  for (const Case& c : cases) {
    host->dataFolder = c.folder;
    EXPECT_EQ(engine->Init(0, ""), S_FALSE);
    EXPECT_EQ(LastError(), std::make_pair(6, c.text)) << c.folder;
  }
  std::filesystem::remove(file);
}

// The service name is trimmed of surrounding whitespace and then compared exactly: case matters
// and a prefix does not match. Anything unmatched falls back to the first LAN adapter, "eth10" in
// the fake host's list.
TEST_F(EngineFixture, AdapterChoiceIsExactAndFallsBackToTheFirst) {
  struct Case { const char* service; const char* picked; };
  for (const Case& c : {Case{"", "eth10"}, Case{"eth1", "eth1"}, Case{"  eth1\t", "eth1"},
                        Case{"eth", "eth10"}, Case{"ETH1", "eth10"}}) {
    ASSERT_EQ(engine->SetMode(LAN, c.service), S_OK) << c.service;
    EXPECT_EQ(Service(), c.picked) << "service '" << c.service << "'";
  }
}

// "ETH1" differs from the running "eth1" only in case, yet the capture is not rebuilt and no
// record is finished. A real change of adapter creates a second capture source and finishes the
// old record with its byte count and name.
TEST_F(EngineFixture, SetModeKeepsARunningSetUpAndRestartsForAnotherAdapter) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  host->capture->record->rxBytes = 4096;
  EXPECT_EQ(engine->SetMode(LAN, "ETH1"), S_OK);
  EXPECT_EQ(host->captureSources, 1) << "same mode and adapter must not restart";
  EXPECT_TRUE(Finished().empty());

  EXPECT_EQ(engine->SetMode(LAN, "eth10"), S_OK);
  EXPECT_EQ(host->captureSources, 2);
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].rxBytes, 4096u);
  EXPECT_EQ(Finished()[0].name, "Adapter eth1");
}

// Logging starts on. The user's choice survives a set-up. A log that cannot be opened turns
// logging off, and the next set-up whose log opens turns it back on, because the user's last
// choice was on.
TEST_F(EngineFixture, LoggingChoiceSurvivesSetUpsUntilTheLogFails) {
  ASSERT_EQ(engine->Init(0, ""), S_OK);
  VariantBool enabled = 0;
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_TRUE) << "logging is on unless the user turned it off";

  engine->put_LogEnabled(VARIANT_FALSE);
  ASSERT_EQ(engine->SetMode(LAN, ""), S_OK);
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_FALSE);

  engine->put_LogEnabled(VARIANT_TRUE);
  host->log.openOk = false;
  EXPECT_EQ(engine->SetMode(0, ""), S_FALSE);
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_FALSE);
  host->log.openOk = true;
  EXPECT_EQ(engine->SetMode(LAN, ""), S_OK);
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_TRUE);
}

// The getters with one out pointer refuse null with S_FALSE; get_LastError and GetHtmlLog accept
// all nulls with S_OK.
TEST_F(EngineFixture, NullOutPointersAreRefusedWithoutWriting) {
  EXPECT_EQ(engine->get_RxBitrate(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_TxBitrate(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_IsRunning(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_mode(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_Service(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_LogEnabled(nullptr), S_FALSE);
  EXPECT_EQ(engine->get_LastError(nullptr, nullptr), S_OK);
  EXPECT_EQ(engine->GetHtmlLog(nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
}

// The same vectors are reused across calls, and the RAS call leaves all three empty, so each call
// replaces their contents rather than appending to them.
TEST_F(EngineFixture, NicListsFollowTheMode) {
  std::vector<std::string> services, descriptions;
  std::vector<std::int32_t> addresses;
  ASSERT_EQ(engine->GetNicList(LAN, &services, &descriptions, &addresses), S_OK);
  EXPECT_EQ(services, (std::vector<std::string>{"eth10", "eth1"}));
  EXPECT_EQ(addresses, (std::vector<std::int32_t>{0x0A000102, static_cast<std::int32_t>(0xC0A80002)}));
  ASSERT_EQ(engine->GetNicList(Satellite, &services, &descriptions, &addresses), S_OK);
  EXPECT_EQ(descriptions, std::vector<std::string>{"Adapter dvb0"});
  EXPECT_EQ(addresses, std::vector<std::int32_t>{0});
  ASSERT_EQ(engine->GetNicList(RAS, &services, &descriptions, &addresses), S_OK);
  EXPECT_TRUE(services.empty() && descriptions.empty() && addresses.empty());
}

// After a sleep the chosen adapter may have no address yet: it stays chosen. Only one that is
// gone altogether gives way to the first adapter with an address.
TEST_F(EngineFixture, ResumeKeepsTheChosenAdapterWhileItWaitsForItsAddress) {
  // Each pass rebuilds both lists before Init. eth1 always loses its LAN entry; the DVB list,
  // where eth1 stays or goes, decides whether it is still chosen.
  struct Case { const char* what; bool linkStays; const char* measured; };
  for (const Case& c : {Case{"address not back yet", true, "eth1"},
                        Case{"adapter gone", false, "eth10"}}) {
    host->adapters.lan = {fake::MakeAdapter("eth10", 0x0A000102), fake::MakeAdapter("eth1", 0xC0A80002)};
    host->adapters.dvb = {fake::MakeAdapter("eth10", 0, 2), fake::MakeAdapter("eth1", 0, 3)};
    ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK) << c.what;
    engine->Suspend();
    host->adapters.lan.pop_back();  // eth1 has no address
    if (!c.linkStays) host->adapters.dvb.pop_back();
    engine->Resume();
    EXPECT_TRUE(Running()) << c.what;
    EXPECT_EQ(Service(), c.measured) << c.what;
    EXPECT_EQ(host->capture->Adapter().serviceName, c.measured) << c.what;
  }
  // With no address anywhere, as when the service starts before DHCP has finished.
  host->adapters.lan.clear();
  host->adapters.dvb = {fake::MakeAdapter("eth1", 0, 3)};
  EXPECT_EQ(engine->SetMode(LAN, "eth1"), S_OK);
  EXPECT_EQ(Service(), "eth1");
}

// Both lists are emptied, so Resume cannot set up anything; the engine stops, but the last error
// code stays 0.
TEST_F(EngineFixture, ResumeThatFailsIsNotTheLastResult) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  engine->Suspend();
  host->adapters.lan.clear();
  host->adapters.dvb.clear();
  engine->Resume();
  EXPECT_FALSE(Running());
  EXPECT_EQ(LastError().first, 0);
}

// Suspend finishes the running record and stops measuring; Resume then sets up again on the same
// adapter.
TEST_F(EngineFixture, SuspendStopsLanMeasurementAndResumeRestartsIt) {
  ASSERT_EQ(engine->Init(LAN, "eth1"), S_OK);
  host->capture->record->txBytes = 10;
  engine->Suspend();
  EXPECT_FALSE(Running());
  ASSERT_EQ(Finished().size(), 1u);
  engine->Resume();
  EXPECT_TRUE(Running());
  EXPECT_EQ(Service(), "eth1");
}

}  // namespace
}  // namespace ratimo
