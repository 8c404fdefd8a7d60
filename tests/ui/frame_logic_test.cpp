// The main frame's rules on the virtual clock against a scripted service.
#include <gtest/gtest.h>

#include <map>

#include "common/network_mode.h"
#include "platform/fake/virtual_time.h"
#include "ui/core/frame_logic.h"

namespace ratimo::ui {
namespace {

using namespace std::chrono_literals;

// Answers what the test scripted (S_OK without values otherwise), always later on the loop.
class ScriptedService final : public IServicePort {
 public:
  explicit ScriptedService(IEventLoop& loop) : loop_(loop) {}
  void Call(std::string_view member, std::vector<DispValue>, Done done) override {
    calls.emplace_back(member);
    Reply reply;
    if (auto it = answers.find(std::string(member)); it != answers.end()) reply = it->second;
    if (holding) held.push_back([done, reply] { done(reply); });
    else loop_.Post([done, reply] { done(reply); });
  }
  std::size_t Count(const std::string& member) const { return std::count(calls.begin(), calls.end(), member); }
  void Rates(std::int32_t rx, std::int32_t tx) {
    answers["get_RxBitrate"] = {S_OK, {rx}};
    answers["get_TxBitrate"] = {S_OK, {tx}};
  }

  std::map<std::string, Reply> answers;
  std::vector<std::string> calls;
  bool holding = false;
  std::vector<std::function<void()>> held;

 private:
  IEventLoop& loop_;
};

class RecordingView final : public IFrameView {
 public:
  void SetTooltip(const std::string& text) override { tooltip = text; }
  void ShowDisplay(Display d) override { display = d; }
  void UpdateDisplay(const DisplayValues& v) override {
    values = v;
    ++updates;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void OpenOptions(std::int32_t page) override { options.push_back(page); }
  void ShowTestResult(bool passed) override { tests.push_back(passed); }
  void Diagnostic(const std::string& line) override { diagnostics.push_back(line); }
  void TrimMemory() override {}

  std::string tooltip;
  Display display = Display::None;
  DisplayValues values;
  int updates = 0;
  std::vector<std::string> errors, diagnostics;
  std::vector<std::int32_t> options;
  std::vector<bool> tests;
};

class FrameLogicTest : public ::testing::Test {
 protected:
  FrameLogicTest() {
    service.answers["get_mode"] = {S_OK, {std::int32_t{LAN}}};
    service.answers["get_IsRunning"] = {S_OK, {true}};
    service.answers["get_Service"] = {S_OK, {std::string("eth0")}};
    service.Rates(96000, 16000);
  }
  void StartAndConnect() {
    frame.Start(10'000'000, false);
    loop.Advance(500ms);
    loop.RunPending();
  }

  fake::VirtualClock clock;
  fake::VirtualEventLoop loop{clock};
  ScriptedService service{loop};
  RecordingView view;
  UiProfile profile = [] {
    UiProfile p;
    p.maxRx = 768;
    p.maxTx = 128;
    return p;
  }();
  FrameLogic frame{loop, service, view, profile};
};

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

TEST_F(FrameLogicTest, LostServiceShowsZeroAndComesBackWithItsNewOwner) {
  StartAndConnect();
  loop.Advance(1000ms);
  service.answers["get_RxBitrate"] = {RPC_S_CALL_FAILED, {}};
  loop.Advance(1000ms);
  EXPECT_FALSE(frame.linked());
  EXPECT_EQ(view.tooltip, "Download 0 kbit/s Upload 0 kbit/s");
  ASSERT_FALSE(view.diagnostics.empty());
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

TEST_F(FrameLogicTest, OwnerGoneReleasesTheConnection) {
  StartAndConnect();
  frame.OnServiceOwner(false);
  EXPECT_FALSE(frame.linked());
  loop.Advance(1000ms);
  EXPECT_EQ(view.tooltip, "Download 0 kbit/s Upload 0 kbit/s");
}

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
    EXPECT_EQ(p.startWithSystem, c.startWithSystem) << std::hex << c.hr;
    ASSERT_EQ(caseView.errors.size(), 1u);
    EXPECT_EQ(caseView.errors[0].rfind("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.\n\nFehler 0x", 0), 0u);
    EXPECT_FALSE(f.polling());
  }
}

TEST_F(FrameLogicTest, MeasurementThatDoesNotRunIsReported) {
  service.answers["get_IsRunning"] = {S_OK, {false}};
  service.answers["get_LastError"] = {S_OK, {std::int32_t{19}, std::string("Adapter eth9 fehlt")}};
  StartAndConnect();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0], "Die Durchsatzmessung konnte nicht initialisiert werden!\n\nAdapter eth9 fehlt");
}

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

TEST_F(FrameLogicTest, NewSetupWithSeveralAdaptersOpensTheAccessPage) {
  service.answers["get_SetupConfig"] = {S_OK, {true}};
  service.answers["GetNicList"] = {S_OK, {std::vector<std::string>{"eth0", "eth1"}, std::vector<std::string>{"a", "b"},
                                          std::vector<std::int32_t>{0, 0}}};
  StartAndConnect();
  EXPECT_EQ(view.options, std::vector<std::int32_t>{1});
}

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

TEST_F(FrameLogicTest, ConnectionTestPassesOnlyOnSOk) {
  StartAndConnect();
  for (HRESULT hr : {S_OK, S_FALSE, E_FAIL}) {
    service.answers["CheckDSL"] = {hr, {}};
    frame.RunConnectionTest();
    loop.RunPending();
  }
  EXPECT_EQ(view.tests, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(view.diagnostics.back(), "IsDslAlive: 0x80004005, Unbekannter Fehler.");
}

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
