// The main frame's rules on the virtual clock against a scripted service.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "common/network_mode.h"
#include "platform/fake/virtual_time.h"
#include "ui/core/frame_logic.h"

namespace ratimo::ui {
namespace {

using namespace std::chrono_literals;

// Answers what the test scripted (S_OK without values otherwise), always later on the loop.
class ScriptedService final : public IServicePort {
 public:
  // Holds the loop by reference. In the fixture the loop is declared before the service, so it is
  // built first and destroyed last.
  explicit ScriptedService(IEventLoop& loop) : loop_(loop) {}
  // The member name is recorded before any answer exists, so Count sees calls whose answers are
  // still held. The arguments are discarded.
  void Call(std::string_view member, std::vector<DispValue>, Done done) override {
    calls.emplace_back(member);
    Reply reply;
    // An unscripted member keeps the default-constructed Reply. The reply is copied into the
    // closure now, so later edits to answers do not change an answer already queued or held.
    if (auto it = answers.find(std::string(member)); it != answers.end()) reply = it->second;
    // Held answers run only when a test invokes them by hand. Posted answers never run inside
    // Call, which is why tests run the loop after each command.
    if (holding) held.push_back([done, reply] { done(reply); });
    else loop_.Post([done, reply] { done(reply); });
  }
  // Counts exact name matches over the whole history. Tests clear calls to restart the count.
  std::size_t Count(const std::string& member) const { return std::count(calls.begin(), calls.end(), member); }
  // Scripts both bitrate getters together. The fixture's 96000 shows as 768 kbit/s, which equals
  // 96000 × 8 / 1000.
  void Rates(std::int32_t rx, std::int32_t tx) {
    answers["get_RxBitrate"] = {S_OK, {rx}};
    answers["get_TxBitrate"] = {S_OK, {tx}};
  }

  // The last assignment per member wins. Erasing an entry returns that member to the default
  // answer.
  std::map<std::string, Reply> answers;
  std::vector<std::string> calls;
  bool holding = false;
  std::vector<std::function<void()>> held;

 private:
  IEventLoop& loop_;
};

// Records every call the frame makes so tests can assert what would have been shown. TrimMemory is
// deliberately ignored.
class RecordingView final : public IFrameView {
 public:
  void SetTooltip(const std::string& text) override { tooltip = text; }
  void ShowDisplay(Display d) override { display = d; }
  // updates counts redraws, which lets tests check that unchanged values are not drawn again.
  void UpdateDisplay(const DisplayValues& v) override {
    values = v;
    ++updates;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void OpenOptions(std::int32_t page) override { options.push_back(page); }
  void ShowTestResult(bool passed) override { tests.push_back(passed); }
  void ResetTestResult() override { ++resets; }
  void AskFullTest() override { ++questions; }
  void OnlineChanged(bool online) override { onlineChanges.push_back(online); }
  void OpenPage(const std::filesystem::path& page) override { pages.push_back(page); }
  void Diagnostic(const std::string& line) override { diagnostics.push_back(line); }
  void TrimMemory() override {}

  std::string tooltip;
  // Starts as None so a test can tell whether the frame ever chose a display.
  Display display = Display::None;
  DisplayValues values;
  int updates = 0;
  std::vector<std::string> errors, diagnostics;
  std::vector<std::int32_t> options;
  std::vector<bool> tests;
  int resets = 0, questions = 0;
  std::vector<bool> onlineChanges;
  std::vector<std::filesystem::path> pages;
};

// Members are declared so that clock, loop, service, view and profile exist before frame, which
// takes references to four of them. Destruction runs in reverse, so frame goes first. The frame
// writes into profile (lanAdapter, startWithSystem, mode), so tests read results from it directly.
class FrameLogicTest : public ::testing::Test {
 protected:
  // The default script is a running LAN measurement on eth0 at fixed rates. Individual tests
  // override single members before starting.
  FrameLogicTest() {
    service.answers["get_mode"] = {S_OK, {std::int32_t{LAN}}};
    service.answers["get_IsRunning"] = {S_OK, {true}};
    service.answers["get_Service"] = {S_OK, {std::string("eth0")}};
    service.Rates(96000, 16000);
  }
  // An uptime of 10,000,000 ms is past the 120,000 ms threshold, so the connect fires at 500 ms.
  // RunPending then delivers the answers still posted by the connect sequence.
  void StartAndConnect() {
    frame.Start(10'000'000, false);
    loop.Advance(500ms);
    loop.RunPending();
  }

  fake::VirtualClock clock;
  fake::VirtualEventLoop loop{clock};
  ScriptedService service{loop};
  RecordingView view;
  // maxRx 768 and maxTx 128 equal the fixture's rates in kbit/s.
  UiProfile profile = [] {
    UiProfile p;
    p.maxRx = 768;
    p.maxTx = 128;
    return p;
  }();
  FrameLogic frame{loop, service, view, profile};
};

// Each case builds its own clock, loop, service, view and profile, so no state carries over
// between uptimes. An uptime below 120,000 ms delays the connect to 25 s, and 120,000 ms or more
// delays it to 500 ms. The cases at 119,999 and 120,000 pin that boundary. Advancing by delay
// minus 1 ms and then by 1 ms checks that the connect fires exactly at the delay. The tooltip
// already shows the product name before then.
TEST_F(FrameLogicTest, WaitsLongerRightAfterTheMachineStarted) {
  struct Case { std::int64_t uptimeMs; std::chrono::milliseconds delay; };
  for (const Case& c : {Case{60'000, 25000ms}, Case{119'999, 25000ms}, Case{120'000, 500ms}}) {
    fake::VirtualClock caseClock;
    fake::VirtualEventLoop caseLoop{caseClock};
    ScriptedService caseService{caseLoop};
    RecordingView caseView;
    UiProfile p;
    FrameLogic f{caseLoop, caseService, caseView, p};
    f.Start(c.uptimeMs, false);
    EXPECT_EQ(caseView.tooltip, "Orvel Ratimo");
    caseLoop.Advance(c.delay - 1ms);
    EXPECT_FALSE(f.started()) << c.uptimeMs;
    caseLoop.Advance(1ms);
    EXPECT_TRUE(f.started()) << c.uptimeMs;
    EXPECT_EQ(caseService.calls.front(), "Connect");
  }
}

// After the connect, the frame polls once per second. One second gives one get_RxBitrate, and
// three more seconds bring the count to 4. The digits are right-aligned to four characters, as in
// " 768".
TEST_F(FrameLogicTest, PollsOnceASecondAndShowsKbits) {
  StartAndConnect();
  EXPECT_TRUE(frame.linked());
  EXPECT_TRUE(frame.polling());
  EXPECT_EQ(profile.lanAdapter, "eth0");
  EXPECT_EQ(view.display, Display::Compact);
  loop.Advance(1000ms);
  EXPECT_EQ(view.tooltip, "Download 768 kbit/s Upload 128 kbit/s");
  EXPECT_EQ(view.values.rxDigits, " 768");
  EXPECT_EQ(service.Count("get_RxBitrate"), 1u);
  loop.Advance(3000ms);
  EXPECT_EQ(service.Count("get_RxBitrate"), 4u);
  EXPECT_TRUE(view.errors.empty());
}

// With steady rates, five seconds of polls cause only one redraw. Changing the download rate
// causes exactly one more. Setting kCompactGraph on the shared profile after start makes every
// poll redraw, so two seconds add two.
TEST_F(FrameLogicTest, RedrawsOnlyWhenAShownValueChanged) {
  StartAndConnect();
  const int before = view.updates;
  loop.Advance(5000ms);
  EXPECT_EQ(view.updates, before + 1);
  service.Rates(1000, 16000);
  loop.Advance(1000ms);
  EXPECT_EQ(view.updates, before + 2);
  profile.displayFlags |= kCompactGraph;  // the graph moves every second
  loop.Advance(2000ms);
  EXPECT_EQ(view.updates, before + 4);
}

// While the first answer is held, five seconds of ticks send no second request. Once the held
// answers are run by hand, the next tick polls again.
TEST_F(FrameLogicTest, APollWaitingForItsAnswerIsNotDoubled) {
  StartAndConnect();
  service.holding = true;
  loop.Advance(5000ms);
  EXPECT_EQ(service.Count("get_RxBitrate"), 1u);
  service.holding = false;
  for (auto& answer : service.held) answer();
  loop.Advance(1000ms);
  EXPECT_EQ(service.Count("get_RxBitrate"), 2u);
}

// A failed call during a poll drops the link, shows zero, and writes a diagnostic instead of a
// message box. While unlinked, the poll makes no calls at all. OnServiceOwner(true) reconnects,
// and RunPending delivers the connect answers.
TEST_F(FrameLogicTest, LostServiceShowsZeroAndComesBackWithItsNewOwner) {
  StartAndConnect();
  loop.Advance(1000ms);
  service.answers["get_RxBitrate"] = {RPC_S_CALL_FAILED, {}};
  loop.Advance(1000ms);
  EXPECT_FALSE(frame.linked());
  EXPECT_EQ(view.tooltip, "Download 0 kbit/s Upload 0 kbit/s");
  ASSERT_FALSE(view.diagnostics.empty());
  // The diagnostic line is the handler name, the hex code and the system text for that code.
  EXPECT_EQ(view.diagnostics.back(), "OnTimer: 0x800706BE, Der Remoteprozeduraufruf ist fehlgeschlagen.");
  // Without a connection the poll asks nobody and shows 0.
  const auto calls = service.calls.size();
  loop.Advance(3000ms);
  EXPECT_EQ(service.calls.size(), calls);
  EXPECT_EQ(view.values.rxBytes, 0);

  service.Rates(96000, 16000);
  frame.OnServiceOwner(true);
  loop.RunPending();
  EXPECT_TRUE(frame.linked());
  loop.Advance(1000ms);
  EXPECT_EQ(view.tooltip, "Download 768 kbit/s Upload 128 kbit/s");
  EXPECT_TRUE(view.errors.empty());  // all without a message box
}

// Losing the owner unlinks at once without running the loop. The next poll then shows zero.
TEST_F(FrameLogicTest, OwnerGoneReleasesTheConnection) {
  StartAndConnect();
  frame.OnServiceOwner(false);
  EXPECT_FALSE(frame.linked());
  loop.Advance(1000ms);
  EXPECT_EQ(view.tooltip, "Download 0 kbit/s Upload 0 kbit/s");
}

// Only REGDB_E_CLASSNOTREG clears startWithSystem, and the other failures leave it at 1. Every
// case shows exactly one error box with the fixed heading followed by "Fehler 0x", and polling
// never starts.
TEST_F(FrameLogicTest, OnlyAMissingServiceEndsTheStartWithTheSystem) {
  struct Case { HRESULT hr; std::int32_t startWithSystem; };
  for (const Case& c : {Case{REGDB_E_CLASSNOTREG, 0}, Case{RPC_S_SERVER_UNAVAILABLE, 1}, Case{RPC_S_CALL_FAILED, 1}}) {
    fake::VirtualClock caseClock;
    fake::VirtualEventLoop caseLoop{caseClock};
    ScriptedService caseService{caseLoop};
    caseService.answers["Connect"] = {c.hr, {}};
    RecordingView caseView;
    UiProfile p;
    p.startWithSystem = 1;
    FrameLogic f{caseLoop, caseService, caseView, p};
    f.Start(10'000'000, false);
    caseLoop.Advance(500ms);
    // std::hex makes a failing case print its code in hex.
    EXPECT_EQ(p.startWithSystem, c.startWithSystem) << std::hex << c.hr;
    ASSERT_EQ(caseView.errors.size(), 1u);
    EXPECT_EQ(caseView.errors[0].rfind("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.\n\nFehler 0x", 0), 0u);
    EXPECT_FALSE(f.polling());
  }
}

// When get_IsRunning reports false, the frame reads get_LastError. Its text value follows the
// fixed heading after a blank line, and the number 19 does not appear.
TEST_F(FrameLogicTest, MeasurementThatDoesNotRunIsReported) {
  service.answers["get_IsRunning"] = {S_OK, {false}};
  service.answers["get_LastError"] = {S_OK, {std::int32_t{19}, std::string("Adapter eth9 fehlt")}};
  StartAndConnect();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0], "Die Durchsatzmessung konnte nicht initialisiert werden!\n\nAdapter eth9 fehlt");
}

// In RAS mode with kOnlyWhileConnected, nothing polls or shows until OnRasNotify reports online.
// The Bar display then appears exactly 1200 ms later. A repeated online notify keeps polling.
// Going offline stops polling at once, restores the product-name tooltip, and hides the display
// after another 1200 ms.
TEST_F(FrameLogicTest, DialUpShowsTheDisplayOnlyWhileConnected) {
  service.answers["get_mode"] = {S_OK, {std::int32_t{RAS}}};
  profile.displayFlags = kDisplayOn | kOnlyWhileConnected;
  StartAndConnect();
  EXPECT_FALSE(frame.polling());
  EXPECT_EQ(view.display, Display::None);
  frame.OnRasNotify(1, 1);
  EXPECT_TRUE(frame.polling());
  loop.Advance(1199ms);
  EXPECT_EQ(view.display, Display::None);
  loop.Advance(1ms);
  EXPECT_EQ(view.display, Display::Bar);
  frame.OnRasNotify(1, 1);  // already online: the display only updates
  EXPECT_TRUE(frame.polling());
  frame.OnRasNotify(0, 0);
  EXPECT_FALSE(frame.polling());
  EXPECT_EQ(view.tooltip, "Orvel Ratimo");
  loop.Advance(1200ms);
  EXPECT_EQ(view.display, Display::None);
}

// OnModeChanged reads mode and adapter from the service again into the shared profile, and polling
// continues.
TEST_F(FrameLogicTest, ModeChangedReadsTheOptionsAgain) {
  StartAndConnect();
  service.answers["get_mode"] = {S_OK, {std::int32_t{Satellite}}};
  service.answers["get_Service"] = {S_OK, {std::string("dvb0")}};
  frame.OnModeChanged(Satellite);
  loop.RunPending();
  EXPECT_EQ(profile.mode, Satellite);
  EXPECT_EQ(profile.satelliteAdapter, "dvb0");
  EXPECT_TRUE(frame.polling());
}

// A new setup that reports two adapters opens the options at page 1.
TEST_F(FrameLogicTest, NewSetupWithSeveralAdaptersOpensTheAccessPage) {
  service.answers["get_SetupConfig"] = {S_OK, {true}};
  service.answers["GetNicList"] = {S_OK, {std::vector<std::string>{"eth0", "eth1"}, std::vector<std::string>{"a", "b"},
                                          std::vector<std::int32_t>{0, 0}}};
  StartAndConnect();
  EXPECT_EQ(view.options, std::vector<std::int32_t>{1});
}

// Only 2048/192 with the line marked available is valid. A down rate of 63 or 8193 fails, an up
// rate of 4096 against 2048 fails, and an unavailable line fails whatever its rates.
TEST_F(FrameLogicTest, LineConfigurationIsValidOnlyWithinItsLimits) {
  struct Case { std::int32_t down, up; bool available, valid; };
  const Case cases[] = {{2048, 192, true, true}, {2048, 4096, true, false}, {63, 32, true, false},
                        {8193, 512, true, false}, {2048, 192, false, false}};
  for (const Case& c : cases) {
    fake::VirtualClock caseClock;
    fake::VirtualEventLoop caseLoop{caseClock};
    ScriptedService caseService{caseLoop};
    caseService.answers["GetDslConfig"] = {S_OK, {c.down, c.up, false, c.available}};
    RecordingView caseView;
    UiProfile p;
    FrameLogic f{caseLoop, caseService, caseView, p};
    f.Start(10'000'000, false);
    caseLoop.Advance(500ms);
    EXPECT_EQ(f.lineConfig().valid, c.valid) << c.down << "/" << c.up;
  }
}

// After the connect, the Compact display counts as checked. Toggling the kind gives Bar.
// CloseDisplay(true) hides it and clears kDisplayOn in the profile. ToggleDisplay reopens it with
// the last kind, Bar.
TEST_F(FrameLogicTest, DisplayCommandsSwitchKindAndRemember) {
  StartAndConnect();
  EXPECT_TRUE(frame.DisplayChecked());
  frame.ToggleDisplayKind();
  EXPECT_EQ(view.display, Display::Bar);
  frame.CloseDisplay(true);
  EXPECT_EQ(view.display, Display::None);
  EXPECT_FALSE(profile.displayFlags & kDisplayOn);
  EXPECT_FALSE(frame.DisplayChecked());
  frame.ToggleDisplay();
  EXPECT_EQ(view.display, Display::Bar);
}

// Only exact S_OK passes. S_FALSE and every failure code fail and ask once for the full test.
// Advancing by kTestFeedback between cases lets the button accept the next press.
TEST_F(FrameLogicTest, ConnectionTestPassesOnlyOnSOkAndAsksForTheWizardOtherwise) {
  StartAndConnect();
  struct Case { HRESULT hr; bool passed; };
  for (const Case& c : {Case{S_OK, true}, Case{S_FALSE, false}, Case{E_FAIL, false}, Case{HRESULT(0x80070002), false}}) {
    const int questions = view.questions;
    service.answers["CheckDSL"] = {c.hr, {}};
    frame.RunConnectionTest();
    loop.RunPending();
    EXPECT_EQ(view.tests.back(), c.passed) << std::hex << c.hr;
    EXPECT_EQ(view.questions - questions, c.passed ? 0 : 1) << std::hex << c.hr;
    loop.Advance(kTestFeedback);
  }
  EXPECT_EQ(view.tests.size(), 4u);
  EXPECT_EQ(view.diagnostics.back(), "IsDslAlive: 0x80070002, Das System kann die angegebene Datei nicht finden.");
}

// While CheckDSL is outstanding, a second press sends nothing. The unscripted CheckDSL answers
// S_OK, so running it by hand shows a pass. Until kTestFeedback has elapsed, presses are ignored
// and the result stays. At exactly kTestFeedback the result resets and a new press reaches the
// service.
TEST_F(FrameLogicTest, TestButtonKeepsItsResultFiveSecondsAndTakesNoPressMeanwhile) {
  StartAndConnect();
  service.holding = true;
  frame.RunConnectionTest();
  // The check runs for seconds in the service; a second press does not start another.
  frame.RunConnectionTest();
  EXPECT_EQ(service.Count("CheckDSL"), 1u);
  EXPECT_TRUE(view.tests.empty());
  service.held.front()();
  service.holding = false;
  EXPECT_EQ(view.tests, std::vector<bool>{true});
  loop.Advance(kTestFeedback - 1ms);
  frame.RunConnectionTest();
  EXPECT_EQ(service.Count("CheckDSL"), 1u);
  EXPECT_EQ(view.resets, 0);
  loop.Advance(1ms);
  EXPECT_EQ(view.resets, 1);
  frame.RunConnectionTest();
  loop.RunPending();
  EXPECT_EQ(service.Count("CheckDSL"), 2u);
}

// The options are written in a fixed order, then get_DslOptimized is read. Only when the profile
// wants optimized and the service reports false is put_DslOptimized sent and a restart reported.
// SetMode and get_IsRunning follow. Only this prefix is compared because further calls may come
// after it.
TEST_F(FrameLogicTest, ApplyHandsTheOptionsToTheServiceAndSaysWhenARestartIsNeeded) {
  StartAndConnect();
  service.answers["get_DslOptimized"] = {S_OK, {false}};
  struct Case { bool optimized; bool restart; };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    profile.accessBits = kMultiPc | kRouter;
    profile.mode = LAN;
    profile.lanAdapter = "eth1";
    profile.logging = 1;
    profile.product = Orvel_Business;
    profile.tapiMonitor = 0;
    profile.optimized = c.optimized;
    service.calls.clear();
    std::optional<bool> restart;
    frame.ApplyOptions(false, [&](bool r) { restart = r; });
    loop.RunPending();
    ASSERT_EQ(restart, c.restart);
    std::vector<std::string> want{"put_LAN", "put_Router", "put_SDSL", "put_LogEnabled", "put_Product",
                                  "put_TapiMonitor", "get_DslOptimized"};
    if (c.restart) want.push_back("put_DslOptimized");
    want.insert(want.end(), {"SetMode", "get_IsRunning"});
    EXPECT_EQ(std::vector<std::string>(service.calls.begin(), service.calls.begin() + want.size()), want);
  }
  EXPECT_TRUE(view.errors.empty());
}

// The callback runs even when the service refuses. A refused put_Router yields the settings
// heading with its hex code, and SetMode returning S_FALSE yields the initialization heading.
// Erasing the answer restores S_OK for the next case.
TEST_F(FrameLogicTest, ApplyShowsWhatTheServiceRefused) {
  StartAndConnect();
  struct Case { const char* member; Reply answer; std::string start, contains; };
  for (const Case& c : {Case{"put_Router", {E_ACCESSDENIED, {}}, "Die Einstellungen konnten nicht übernommen werden.",
                             "Fehler 0x80070005"},
                        Case{"SetMode", {S_FALSE, {}}, "Die Durchsatzmessung konnte nicht initialisiert werden!", ""}}) {
    service.answers[c.member] = c.answer;
    view.errors.clear();
    bool done = false;
    frame.ApplyOptions(false, [&](bool) { done = true; });
    loop.RunPending();
    EXPECT_TRUE(done) << c.member;
    ASSERT_EQ(view.errors.size(), 1u) << c.member;
    EXPECT_EQ(view.errors[0].rfind(c.start, 0), 0u) << view.errors[0];
    EXPECT_NE(view.errors[0].find(c.contains), std::string::npos) << view.errors[0];
    service.answers.erase(c.member);
  }
}

// The scripted connect failure leaves the frame unlinked. After the script is cleared,
// ApplyOptions(true, ...) connects first and then sends SetMode once.
TEST_F(FrameLogicTest, ApplyWithoutAConnectionConnectsFirst) {
  service.answers["Connect"] = {HRESULT(0x800706BA), {}};
  StartAndConnect();
  EXPECT_FALSE(frame.linked());
  service.answers.erase("Connect");
  service.calls.clear();
  frame.ApplyOptions(true, [](bool) {});
  loop.RunPending();
  ASSERT_FALSE(service.calls.empty());
  EXPECT_EQ(service.calls.front(), "Connect");
  EXPECT_EQ(service.Count("SetMode"), 1u);
}

// Both modes read the same list, and the first string is the identity. For LAN, the third value
// appears in parentheses after the description, and a zero appears as 0.0.0.0. For Satellite, only
// the description is shown.
TEST_F(FrameLogicTest, AdapterListsCarryIdentityAndTheirText) {
  StartAndConnect();
  service.answers["GetNicList"] = {S_OK,
                                   {std::vector<std::string>{"eth0", "eth1"}, std::vector<std::string>{"Intel", "DSL-Modem"},
                                    std::vector<std::int32_t>{std::int32_t(0xC0A80002), 0}}};
  std::vector<AdapterItem> lan, dvb;
  frame.ReadAdapters(LAN, [&](std::vector<AdapterItem> items) { lan = std::move(items); });
  frame.ReadAdapters(Satellite, [&](std::vector<AdapterItem> items) { dvb = std::move(items); });
  loop.RunPending();
  EXPECT_EQ(lan, (std::vector<AdapterItem>{{"eth0", "Intel (192.168.0.2)"}, {"eth1", "DSL-Modem (0.0.0.0)"}}));
  EXPECT_EQ(dvb, (std::vector<AdapterItem>{{"eth0", "Intel"}, {"eth1", "DSL-Modem"}}));
}

TEST_F(FrameLogicTest, VolumeLogIsWrittenAndOpenedOnlyWithAConnection) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "volume-log-frame";
  std::filesystem::remove_all(folder);
  frame.ShowVolumeLog(folder);  // not connected yet: nothing
  loop.RunPending();
  EXPECT_TRUE(view.pages.empty());
  EXPECT_EQ(service.Count("GetHtmlLog"), 0u);
  StartAndConnect();
  service.answers["GetHtmlLog"] = {E_FAIL, {}};
  frame.ShowVolumeLog(folder);
  loop.RunPending();
  EXPECT_TRUE(view.pages.empty());
  service.answers["GetHtmlLog"] = {S_OK, {std::string("<html>frame</html>"), std::string(""), std::string(""),
                                          std::string(""), std::string("")}};
  frame.ShowVolumeLog(folder);
  loop.RunPending();
  ASSERT_EQ(view.pages.size(), 1u);
  EXPECT_EQ(view.pages[0], folder / "Ratimo.htm");
}

// The frame lives on the heap so it can be destroyed while its poll answer is still held by the
// service. Running the held answers afterwards must not reach the destroyed frame, so the test
// passes by not crashing.
TEST_F(FrameLogicTest, AnswersAfterTheEndAreDropped) {
  auto f = std::make_unique<FrameLogic>(loop, service, view, profile);
  f->Start(10'000'000, false);
  loop.Advance(500ms);
  service.holding = true;
  loop.Advance(1000ms);
  f.reset();
  for (auto& answer : service.held) answer();
  SUCCEED();
}

}  // namespace
}  // namespace ratimo::ui
