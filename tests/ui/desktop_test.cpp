// ratmon on a real X desktop against the real service measuring a shaped line.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/paths.h"
#include "tests/rig/process.h"
#include "tests/service/child_process.h"
#include "tests/ui/desktop_fixture.h"
#include "tests/ui/update_server.h"
#include "ui/core/ui_profile.h"

namespace ratimo::test {
namespace {

using Ratmon = RatmonDesktopTest;
// xdotool's pattern for the titles of the rate displays.
const char* const kRatesTitle = "^Download [0-9]+ kbit/s Upload [0-9]+ kbit/s$";

// The root window's _NET_WORKAREA of the first desktop: x, y, width, height.
std::vector<int> WorkArea(const rig::Desktop& desktop) {
  const std::string value = rig::runProcess({"xprop", "-display", desktop.display(), "-root", "_NET_WORKAREA"}).out;
  // "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 768"
  std::vector<int> numbers(4);
  const auto at = value.find('=');
  if (at == std::string::npos ||
      std::sscanf(value.c_str() + at, "= %d, %d, %d, %d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) != 4)
    return {};
  return numbers;
}

// The toolbar's record as the user's file holds it now.
ui::BarState StoredBar() {
  auto registry = Registry::OpenDefault();
  return ui::ProfileStore(*registry).LoadBarState(ui::kRateBarAllowed, ui::NaturalBarSize());
}

TEST_F(Ratmon, CompactWindowShowsTheMeasuredRatesOnTopAndTheTrayTooltipToo) {
  StartMeasuredLine();
  StartRatmon();
  const std::string compact = WaitForRates();
  EXPECT_TRUE(waitFor([&] { return ShowsShapedRate(compact); }, "shaped rate in " + Title(compact)));
  EXPECT_NE(desktop().property(compact, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  Screenshot(compact, "compact.png");

  // The tray icon's tooltip: hover the icon in the tray host at the bottom right.
  auto tray = Xdo({"search", "--onlyvisible", "--class", "trayer"});
  const std::string host = tray.out.substr(0, tray.out.find('\n'));
  const auto box = Geometry(host);
  ASSERT_EQ(box.size(), 4u) << tray.out;
  Xdo({"mousemove", std::to_string(box[0] + box[2] / 2), std::to_string(box[1] + box[3] / 2)});
  Xdo({"mousemove_relative", "1", "1"});
  std::string tip;
  waitFor(
      [&] {
        // A short wide window of its own: the tooltip.
        for (const auto& id : RatmonWindows()) {
          const auto g = Geometry(id);
          if (id != compact && g.size() == 4 && g[3] < 40 && g[2] > 100) tip = id;
        }
        return !tip.empty();
      },
      "tooltip over the tray icon");
  if (!tip.empty()) desktop().screenshot("root", outputDir() / "tray-tooltip.png");
  // Its menu, in German, on a right click.
  Xdo({"click", "3"});
  const auto tallNewWindow = [&] {
    for (const auto& id : RatmonWindows()) {
      const auto g = Geometry(id);
      if (id != compact && g.size() == 4 && g[3] > 100 && g[2] < 400) return true;
    }
    return false;
  };
  if (waitFor(tallNewWindow, "the tray menu")) desktop().screenshot("root", outputDir() / "tray-menu.png");
  Xdo({"key", "Escape"});

  // The graph of the last minutes, turned on from the window's menu.
  const auto place = Geometry(compact);
  const auto before = RatmonWindows();
  Xdo({"mousemove", "--window", compact, "40", "45"});
  Xdo({"click", "3"});
  ASSERT_TRUE(waitFor([&] { return RatmonWindows() != before; }, "the compact window's menu"));
  desktop().screenshot("root", outputDir() / "compact-menu.png");
  Xdo({"key", "v"});
  EXPECT_TRUE(waitFor([&] { return Geometry(compact).size() == 4 && Geometry(compact)[3] > place[3]; },
                      "graph below the rates"));
  Xdo({"mousemove", "10", "10"});
  // Some seconds of samples on the graph.
  for (int sample = 0; sample < 15; ++sample) {
    const std::string shown = Title(compact);
    waitFor([&] { return Title(compact) != shown; }, "next sample");
  }
  Screenshot(compact, "compact-graph.png");

  // A second start with /options reaches the first, which opens its options.
  auto second = RunRatmon({"/options"});
  EXPECT_EQ(second.status, 0) << second.err;
  const std::string sheet = WaitForWindow("Orvel Ratimo - Einstellungen");
  Screenshot(sheet, "options.png");

  // Ending (SIGTERM, as at the end of a session) writes the whole profile with the graph on.
  rig().call({"stop", "ratmon"});
  const auto stored = Registry::OpenDefault()->GetValue(RegRoot::HKCU, "Software\\Kestrona\\Orvel Ratimo\\Settings", "Profile");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data.size(), 584u);
  EXPECT_TRUE(ui::DecodeProfile(stored->data).displayFlags & ui::kCompactGraph);
}

TEST_F(Ratmon, OptionsSheetShowsItsPagesAndHandsTheChangesToTheServiceAndTheSession) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.optionsPage = 0;
  ASSERT_TRUE(Store().SaveProfile(profile));
  // The version setup records, for the Info page.
  const std::string main = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo";
  for (const auto& [name, value] : {std::pair{"MajorVersion", "2"}, std::pair{"MinorVersion", "15"}, std::pair{"Build", "120"}})
    ASSERT_EQ(Reg({"add", main, "/v", name, "/t", "REG_DWORD", "/d", value, "/f"}).status, 0);
  StartRatmon({"-options"});
  const std::string sheet = WaitForWindow("Orvel Ratimo - Einstellungen");
  for (const char* page : {"allgemein", "zugangsumgebung", "optimierung", "verbindungstest", "info"}) {
    Screenshot(sheet, std::string("options-") + page + ".png");
    ASSERT_TRUE(PressAndWaitForChange(sheet, "ctrl+Tab"));
  }
  // Back on "Allgemein": "&Hinweis" explains the displays.
  Press(sheet, "alt+h");
  const std::string hint = WaitForWindow("Orvel Ratimo Hilfe - Symbolleiste und Kompaktfenster");
  Screenshot(hint, "help-displays.png");
  Press(hint, "Escape");
  ASSERT_TRUE(waitFor([&] { return Title(hint).empty(); }, "the help closed"));
  // Start with the session and record the volume, then OK.
  ASSERT_TRUE(PressAndWaitForChange(sheet, "alt+w"));
  ASSERT_TRUE(PressAndWaitForChange(sheet, "alt+d"));
  Screenshot(sheet, "options-changed.png");
  Press(sheet, "Return");
  EXPECT_TRUE(waitFor([&] { return Call({"get_LogEnabled"}).out == "ib 0 true\n"; }, "logging on in the service"));
  EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings", "/v", "Logging"}).out.find("0xffffffff") !=
                std::string::npos,
            true);
  const auto autostart = RatmonUserAutostartEntry();
  EXPECT_TRUE(waitFor([&] { return DesktopEntryCommand(autostart) == std::vector<std::string>{RATMON_BINARY}; },
                      "the autostart entry"));
  EXPECT_TRUE(waitFor([&] { return ui::ProfileStore(*Registry::OpenDefault()).LoadProfile().logging == 1; },
                      "the profile written at once"));
  EXPECT_EQ(ui::ProfileStore(*Registry::OpenDefault()).LoadProfile().startWithSystem, 1);
}

TEST_F(Ratmon, ChangedOptimisationAsksForARestartThroughLogindOrOnlySaysSoWithoutIt) {
  StartIdleLan();
  ui::UiProfile profile;
  profile.optionsPage = 2;  // "Optimierung"
  ASSERT_TRUE(Store().SaveProfile(profile));
  ChildProcess logind({"/usr/bin/python3", FAKE_LOGIND, address()});
  ASSERT_NE(logind.WaitForLine("ready"), "");
  StartRatmon({"-options"});
  std::string sheet = WaitForWindow("Orvel Ratimo - Einstellungen");
  // F1 shows the page's help.
  Press(sheet, "F1");
  const std::string help = WaitForWindow("Orvel Ratimo Hilfe - Optimierung");
  Screenshot(help, "help-optimierung.png");
  Press(help, "Escape");
  ASSERT_TRUE(PressAndWaitForChange(sheet, "alt+o"));  // "&Optimierung für Orvel"
  Press(sheet, "Return");
  const std::string question = WaitForWindow("Orvel Ratimo");
  ASSERT_NE(question, "");
  EXPECT_EQ(Call({"get_DslOptimized"}).out, "ib 0 true\n");
  Screenshot(question, "restart-question.png");
  const auto asked = Geometry(question);
  Press(question, "alt+j");
  EXPECT_EQ(logind.WaitForLine("reboot "), "reboot True");

  // Without logind on the bus only the note: back to the standard values.
  logind.Kill();
  const auto logindOnTheBus = [&] {
    return rig::runProcess({"busctl", "--address=" + address(), "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameHasOwner", "s", "org.freedesktop.login1"})
               .out != "b false\n";
  };
  ASSERT_TRUE(waitFor([&] { return !logindOnTheBus(); }, "logind gone from the bus"));
  ASSERT_EQ(RunRatmon({"/options"}).status, 0);
  sheet = WaitForWindow("Orvel Ratimo - Einstellungen");
  ASSERT_TRUE(PressAndWaitForChange(sheet, "alt+w"));  // "&Windows Standard"
  Press(sheet, "Return");
  const std::string note = WaitForWindow("Orvel Ratimo");
  ASSERT_NE(note, "");
  EXPECT_EQ(Call({"get_DslOptimized"}).out, "ib 0 false\n");
  Screenshot(note, "restart-note.png");
  // One line and one button: lower than the question.
  const auto said = Geometry(note);
  ASSERT_EQ(said.size(), 4u);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_LT(said[3], asked[3]);
}

TEST_F(Ratmon, ManualUpdateCheckSaysWhatTheServerOffers) {
  StartIdleLan();
  const auto docroot = root() / "www";
  std::filesystem::create_directories(docroot);
  const auto offer = [&](int build) {
    std::ofstream(docroot / "zqupdate.ini", std::ios::binary)
        << ChecksummedDescription("[Version]\r\nBuild=" + std::to_string(build) + "\r\n");
  };
  const std::string server = ServeOnLoopback(rig(), outputDir(), docroot);
  const std::string main = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo";
  const auto updateUrl = [&](const std::string& url) {
    ASSERT_EQ(Reg({"add", main, "/v", "UpdateUrl", "/t", "REG_SZ", "/d", url, "/f"}).status, 0);
  };
  ASSERT_EQ(Reg({"add", main, "/v", "Build", "/t", "REG_DWORD", "/d", "120", "/f"}).status, 0);
  ui::UiProfile profile;
  profile.optionsPage = 4;  // "Info"
  profile.autoUpdate = 0;
  ASSERT_TRUE(Store().SaveProfile(profile));
  StartRatmon({"-options"});
  const std::string sheet = WaitForWindow("Orvel Ratimo - Einstellungen");

  struct Step {
    const char* name;
    std::function<void()> prepare;
    std::string says;  // shown in the screenshot of the box
    bool error;        // an error box, wider than an information box
  };
  const Step steps[] = {
      {"update-current", [&] {
         offer(120);
         updateUrl(server + "%s");
       },
       "Sie verfügen bereits über die aktuelle Version.", false},
      // No wizard beside this ratmon to carry the update out.
      {"update-no-module", [&] { offer(121); },
       "Das Update-Modul ist nicht verfügbar!\nBitte installieren Sie den Orvel Ratimo erneut.", false},
      {"update-failed", [&] { updateUrl(server + "fehlt/%s"); },
       "Der Download der Update-Informationen ist fehlgeschlagen!\n\nURL '" + server +
           "fehlt/zqupdate.ini'\nHTTP Fehler 404, (Not Found)\n",
       true},
  };
  for (const Step& step : steps) {
    step.prepare();
    Press(sheet, "alt+u");  // "Auf &Update prüfen"
    const std::string box = WaitForWindow(
        [&](const std::string& id) { return id != sheet && Title(id) == "Orvel Ratimo"; }, step.name);
    ASSERT_NE(box, "");
    Screenshot(box, std::string(step.name) + ".png");
    const auto size = Geometry(box);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(size[2] > 560, step.error) << step.name << " " << size[2] << ": " << step.says;
    Press(box, "Return");
    ASSERT_TRUE(waitFor([&] { return Title(box).empty(); }, std::string(step.name) + " closed"));
  }
}

TEST_F(Ratmon, VolumeLogPagesGoToTheUsersDataFolderAndOpenInTheBrowser) {
  StartMeasuredLine();
  const auto opened = RecordingProgram("xdg-open");
  // The volume is recorded: the page shows the running stream's connection.
  ASSERT_EQ(Call({"put_LogEnabled", "b", "true"}).out, "i 0\n");
  StartRatmon({"-options"});
  const std::string sheet = WaitForWindow("Orvel Ratimo - Einstellungen");
  // Bytes have been counted once the display shows the stream.
  const std::string display = WaitForRates();
  ASSERT_TRUE(waitFor([&] { return ShowsShapedRate(display); }, "shaped rate in " + Title(display)));
  Press(sheet, "alt+a");  // "&Anzeigen"
  ASSERT_TRUE(waitFor([&] { return Recorded(opened).size() == 2; }, "the browser asked to open the log"));
  const auto frame = UserDataDir() / "Ratimo.htm";
  EXPECT_EQ(Recorded(opened), (std::vector<std::string>{frame.string(), "--"}));
  // The month and the connection pages beside the frame list the stream's adapter.
  int listing = 0;
  for (const auto& page : std::filesystem::directory_iterator(UserDataDir())) {
    const std::string html = ReadWholeFile(page.path()).bytes;
    if (page.path() != frame && html.find("size=\"2\">eth0</font>") != std::string::npos) ++listing;
  }
  EXPECT_EQ(listing, 2);
  // The pages as a browser shows them.
  const auto shot = outputDir() / "volume-log.png";
  const auto shown = rig::runProcess({"chromium-headless-shell", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                      "--window-size=900,600", "--screenshot=" + shot.string(), "file://" + frame.string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(std::filesystem::exists(shot));

  // "&Löschen" asks first; "Nein" leaves the log alone.
  Press(sheet, "alt+l");
  const std::string question = WaitForWindow(
      [&](const std::string& id) { return id != sheet && Title(id) == "Orvel Ratimo"; }, "the question before deleting");
  Screenshot(question, "clear-log-question.png");
  Press(question, "alt+n");
  EXPECT_TRUE(waitFor([&] { return Title(question).empty(); }, "the question gone"));
}

TEST_F(Ratmon, WithoutASessionBusTheSecondInstanceReachesTheFirstThroughItsSocket) {
  StartMeasuredLine();
  WithoutSessionBus();
  StartRatmon();
  WaitForRates();
  auto second = RunRatmon({"-OPTIONS"});
  EXPECT_EQ(second.status, 0) << second.err;
  WaitForWindow("Orvel Ratimo - Einstellungen");
  // The second process ended without a display of its own.
  const std::string displays = Xdo({"search", "--onlyvisible", "--name", kRatesTitle}).out;
  EXPECT_EQ(std::count(displays.begin(), displays.end(), '\n'), 1) << displays;
}

TEST_F(Ratmon, RatesComeBackAfterTheServiceWasKilledAndActivatedAgain) {
  StartMeasuredLine();
  StartRatmon();
  const std::string compact = WaitForRates();
  ASSERT_TRUE(waitFor([&] { return ShowsShapedRate(compact); }, "shaped rate in " + Title(compact)));
  const pid_t service = ServicePid();
  ASSERT_GT(service, 0);
  ASSERT_EQ(kill(service, SIGKILL), 0);
  EXPECT_TRUE(waitFor([&] { return Title(compact) == "Download 0 kbit/s Upload 0 kbit/s"; }, "zero rates without the service"));
  // Any client's call activates the service again; ratmon follows without a click.
  ASSERT_EQ(Call({"get_mode"}).out, "ii 0 2\n");
  EXPECT_TRUE(waitFor([&] { return ShowsShapedRate(compact); }, "shaped rate after the restart in " + Title(compact)));
  EXPECT_NE(ServicePid(), service);
}

TEST_F(Ratmon, TestButtonAsksTheServiceToCheckTheLineAndOffersTheWizardWhenItFails) {
  // Dial-up mode without a connection: the rates are 0 and the check can run. The service's
  // one adapter is a DSL modem; a concentrator answers on it only from the second press on.
  const auto line = rig().netns("line");
  const auto ac = rig().netns("ac");
  rig().veth(line, "eth0", ac, "eth0");
  ASSERT_EQ(rig::runProcess({"ip", "-n", line.name(), "link", "set", "dev", "eth0", "alias", "DSL-Modem"}).status, 0);
  StartDialUpService(line);
  // The wizard's last run recorded its program and arguments; a stand-in records how it is started.
  const auto record = RecordingProgram("wizard");
  const std::string check = "HKLM\\SOFTWARE\\Kestrona\\Orvel Check";
  ASSERT_EQ(Reg({"add", check, "/v", "LastPath", "/t", "REG_SZ", "/d", " " + (root() / "programs/wizard").string(), "/f"}).status, 0);
  ASSERT_EQ(Reg({"add", check, "/v", "CmdLine", "/t", "REG_SZ", "/d", "/p2 /x; rm -rf $HOME", "/f"}).status, 0);
  StartRatmon();
  const std::string compact = WaitForRates();
  EXPECT_EQ(Title(compact), "Download 0 kbit/s Upload 0 kbit/s");
  // The test button's face, inside its border.
  const int buttonX = 202, buttonY = 34;
  const auto press = [&] {
    Xdo({"mousemove", "--window", compact, std::to_string(buttonX + 9), std::to_string(buttonY + 9)});
    Xdo({"click", "1"});
    Xdo({"mousemove", "10", "10"});
  };
  press();
  EXPECT_TRUE(waitFor([&] { return PixelColour(compact, buttonX, buttonY) == "#9B2F2F"; }, "red test button"));
  Screenshot(compact, "test-failed.png");
  // The question whether the full wizard is wanted; "Ja" starts it from its argument vector.
  const std::string question = WaitForWindow(
      [&](const std::string& id) { return id != compact && Title(id) == "Orvel Ratimo"; }, "the wizard question");
  Screenshot(question, "test-failed-question.png");
  Press(question, "alt+j");
  EXPECT_TRUE(waitFor([&] { return Recorded(record).size() == 5; }, "the wizard started"));
  // The first "/p2" is gone; the rest are plain arguments, never a shell's words.
  EXPECT_EQ(Recorded(record), (std::vector<std::string>{"/x;", "rm", "-rf", "$HOME", "--"}));
  // Five seconds later the button is itself again and takes the next press.
  EXPECT_TRUE(waitFor([&] { return PixelColour(compact, buttonX, buttonY) != "#9B2F2F"; }, "button back to normal"));
  rig().concentrator("ac", ac, "eth0", {"--ac", "RigAC"});
  press();
  EXPECT_TRUE(waitFor([&] { return PixelColour(compact, buttonX, buttonY) == "#2F7D4A"; }, "green test button"));
  Screenshot(compact, "test-passed.png");
}

TEST_F(Ratmon, FailedDialOffersTheWizardInADialogThatClosesItself) {
  const auto line = rig().netns("line");
  const auto ac = rig().netns("ac");
  rig().veth(line, "eth0", ac, "eth0");
  StartDialUpService(line);
  // A modem that ModemManager manages fails its dials; the service reports them as RasError.
  ChildProcess modems({"/usr/bin/python3", FAKE_MODEM_MANAGER, address()});
  ASSERT_NE(modems.WaitForLine("ready"), "");
  const auto record = RecordingProgram("orvelcheck-stand-in");
  ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Kestrona\\Orvel Check", "/v", "LastPath", "/t", "REG_SZ", "/d",
                 (root() / "programs/orvelcheck-stand-in").string(), "/f"}).status, 0);
  StartRatmon();
  WaitForRates();
  const auto dialog = [&] {
    for (const auto& id : RatmonWindows())
      if (Title(id) == "Orvel Ratimo" && Geometry(id).size() == 4 && Geometry(id)[3] > 100) return id;
    return std::string();
  };
  // The service keeps errors quiet for a while after its last event: dial until one comes.
  std::string shown;
  const auto dialUntilTheDialog = [&](const std::string& what) {
    return waitFor(
        [&] {
          modems.WriteLine("8 10 8");
          modems.WaitForLine("sent");
          shown = dialog();
          return !shown.empty();
        },
        what);
  };
  // The user works in another program meanwhile.
  const std::string other = StartOtherWindow("600x400+212+184");
  Focus(other);
  ASSERT_TRUE(dialUntilTheDialog("the failed-dial dialog"));
  // It comes up above that window once, then stacks like any other window.
  EXPECT_TRUE(waitFor([&] { return Above(shown, other); }, "the dialog above the other window"));
  EXPECT_TRUE(waitFor([&] { return Xprop(shown, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") == std::string::npos; },
                      "the dialog no longer kept on top"));
  Screenshot(shown, "failed-dial.png");
  desktop().screenshot("root", outputDir() / "failed-dial-screen.png");
  Focus(other);
  EXPECT_TRUE(waitFor([&] { return Above(other, shown); }, "the other window over the dialog again"));
  // Left alone it goes by itself.
  EXPECT_TRUE(waitFor([&] { return dialog().empty(); }, "the dialog closing itself"));
  // The next one: "Ja" starts the wizard.
  ASSERT_TRUE(dialUntilTheDialog("the failed-dial dialog again"));
  Press(shown, "alt+j");
  EXPECT_TRUE(waitFor([&] { return Recorded(record) == std::vector<std::string>{"--"}; }, "the wizard started"));
  EXPECT_TRUE(dialog().empty());
}

TEST_F(Ratmon, ToolbarDocksAtEachEdgeReservesItsStripFollowsADragAndGrowsByItsInnerBorder) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.displayFlags = ui::kDisplayOn;  // the toolbar
  ASSERT_TRUE(Store().SaveProfile(profile));
  StartRatmon();
  const std::string bar = WaitForRates();
  EXPECT_NE(desktop().property(bar, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos);
  ASSERT_TRUE(waitFor([&] { return ShowsShapedRate(bar); }, "shaped rate in " + Title(bar)));

  struct Step {
    const char* name;
    std::vector<int> drag;  // from x, y to x, y; none at the start
    std::vector<int> at;    // the bar's x, y, width, height
    const char* strut;      // its _NET_WM_STRUT_PARTIAL
    std::vector<int> workArea;
  };
  // Moves press the bar near its middle and end within 16 pixels of an edge (further in it would
  // float); sizes press its inner border: pixels across at the sides, whole rows at the bottom.
  const Step steps[] = {
      {"right", {}, {980, 0, 44, 768}, "0, 44, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0", {0, 0, 980, 768}},
      {"right-wider", {981, 384, 900, 384}, {900, 0, 124, 768}, "0, 124, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0", {0, 0, 900, 768}},
      {"top", {964, 386, 512, 2}, {0, 0, 1024, 30}, "0, 0, 30, 0, 0, 0, 0, 0, 0, 1023, 0, 0", {0, 30, 1024, 738}},
      {"left", {514, 17, 2, 384}, {0, 0, 44, 768}, "44, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0", {44, 0, 980, 768}},
      {"bottom", {24, 386, 512, 764}, {0, 738, 1024, 30}, "0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1023", {0, 0, 1024, 738}},
      {"bottom-higher", {512, 739, 512, 700}, {0, 708, 1024, 60}, "0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, 1023",
       {0, 0, 1024, 708}},
  };
  for (const Step& step : steps) {
    if (!step.drag.empty()) Drag(step.drag[0], step.drag[1], step.drag[2], step.drag[3]);
    EXPECT_TRUE(waitFor([&] { return Geometry(bar) == step.at; }, std::string("bar ") + step.name));
    EXPECT_TRUE(waitFor([&] { return desktop().property(bar, "_NET_WM_STRUT_PARTIAL") == step.strut; },
                        std::string("strut of the bar ") + step.name));
    EXPECT_TRUE(waitFor([&] { return WorkArea(desktop()) == step.workArea; },
                        std::string("work area without the bar ") + step.name));
    Xdo({"mousemove", "512", "384"});
    Screenshot(bar, std::string("bar-") + step.name + ".png");
  }
  desktop().screenshot("root", outputDir() / "bar-bottom-screen.png");
}

TEST_F(Ratmon, ToolbarFloatsAwayFromTheEdgesKeepsItsPlaceAndDocksAgain) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.displayFlags = ui::kDisplayOn;
  ASSERT_TRUE(Store().SaveProfile(profile));
  StartRatmon();
  std::string bar = WaitForRates();
  ASSERT_TRUE(waitFor([&] { return WorkArea(desktop()) == std::vector<int>{0, 0, 980, 768}; }, "strip at the right"));

  // Into the middle: a window of its own, centred under the cursor with its top at it.
  Drag(1004, 386, 512, 384);
  bar = WaitForBar({513 - 270, 385, 540, 30}, false, "floating bar");
  EXPECT_EQ(Xprop(bar, "_NET_WM_STRUT_PARTIAL").find(" = "), std::string::npos) << "floating bar with a strut";
  EXPECT_TRUE(waitFor([&] { return WorkArea(desktop()) == std::vector<int>{0, 0, 1024, 768}; }, "whole work area"));
  EXPECT_TRUE(waitFor([&] { return Xprop(bar, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; },
                      "floating bar on top"));
  const ui::Rect floating{243, 385, 783, 415};
  EXPECT_TRUE(waitFor([&] { return StoredBar().edge == ui::kEdgeFloating && StoredBar().floating == floating; },
                      "floating place in BarState"));
  EXPECT_TRUE(waitFor([&] { return ShowsShapedRate(bar); }, "shaped rate in the floating bar"));
  Xdo({"mousemove", "512", "100"});
  Screenshot(bar, "bar-floating.png");
  desktop().screenshot("root", outputDir() / "bar-floating-screen.png");

  // Back onto the bottom edge it docks there and reserves its strip; the floating place stays.
  Drag(300, 400, 512, 764);
  bar = WaitForBar({0, 738, 1024, 30}, true, "bar docked at the bottom");
  EXPECT_TRUE(waitFor(
      [&] {
        return Xprop(bar, "_NET_WM_STRUT_PARTIAL").find("= 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1023") != std::string::npos;
      },
      "strut at the bottom"));
  EXPECT_TRUE(waitFor([&] { return WorkArea(desktop()) == std::vector<int>{0, 0, 1024, 738}; }, "work area above it"));
  EXPECT_TRUE(waitFor([&] { return StoredBar().edge == ui::kEdgeBottom && StoredBar().floating == floating; },
                      "bottom edge in BarState"));
}

TEST_F(Ratmon, MaximisedWindowsKeepClearOfTheBarAndFullScreenGoesOverIt) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.displayFlags = ui::kDisplayOn;
  ASSERT_TRUE(Store().SaveProfile(profile));
  StartRatmon();
  const std::string bar = WaitForRates();
  const std::string other = StartOtherWindow("300x100+100+100");
  ASSERT_EQ(Wmctrl({"-r", "Anderes Fenster", "-b", "add,maximized_vert,maximized_horz"}).status, 0);
  EXPECT_TRUE(waitFor(
      [&] {
        const auto g = Geometry(other);
        return g.size() == 4 && g[2] > 600 && g[0] + g[2] <= 980;
      },
      "maximised window left of the bar"));
  desktop().screenshot("root", outputDir() / "maximised.png");

  EXPECT_TRUE(waitFor([&] { return Above(bar, other); }, "bar above the maximised window"));
  ASSERT_EQ(Wmctrl({"-r", "Anderes Fenster", "-b", "add,fullscreen"}).status, 0);
  EXPECT_TRUE(waitFor([&] { return Geometry(other) == std::vector<int>{0, 0, 1024, 768} && Above(other, bar); },
                      "full-screen window over the bar"));
  desktop().screenshot("root", outputDir() / "fullscreen.png");
  ASSERT_EQ(Wmctrl({"-r", "Anderes Fenster", "-b", "remove,fullscreen"}).status, 0);
  EXPECT_TRUE(waitFor([&] { return Above(bar, other); }, "bar on top again"));
}

TEST_F(Ratmon, AutoHiddenBarLeavesTwoPixelsAndComesBackUnderTheCursor) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.displayFlags = ui::kDisplayOn;
  ASSERT_TRUE(Store().SaveProfile(profile));
  ui::BarState state;
  state.edge = ui::kEdgeBottom;
  state.autoHide = true;
  ASSERT_TRUE(Store().SaveBarState(state));
  StartRatmon();
  const std::string bar = WaitForRates();
  Xdo({"mousemove", "512", "200"});
  EXPECT_TRUE(waitFor([&] { return Geometry(bar) == std::vector<int>{0, 766, 1024, 30}; }, "bar hidden at the bottom"));
  // An auto-hidden bar reserves nothing.
  EXPECT_EQ(WorkArea(desktop()), (std::vector<int>{0, 0, 1024, 768}));
  desktop().screenshot("root", outputDir() / "bar-hidden.png");
  Xdo({"mousemove", "512", "767"});
  EXPECT_TRUE(waitFor([&] { return Geometry(bar) == std::vector<int>{0, 738, 1024, 30}; }, "bar slid up"));
  Xdo({"mousemove", "512", "200"});
  EXPECT_TRUE(waitFor([&] { return Geometry(bar) == std::vector<int>{0, 766, 1024, 30}; }, "bar hidden again"));
}

TEST_F(Ratmon, AutoHideIsRefusedAtAnEdgeWhereAnotherBarHides) {
  StartMeasuredLine();
  ui::UiProfile profile;
  profile.displayFlags = ui::kDisplayOn;
  ui::BarState state;
  state.edge = ui::kEdgeBottom;
  state.autoHide = true;
  ASSERT_TRUE(Store().SaveProfile(profile));
  ASSERT_TRUE(Store().SaveBarState(state));
  StartRatmon();
  const std::string first = WaitForRates();
  Xdo({"mousemove", "512", "200"});
  ASSERT_TRUE(waitFor([&] { return Geometry(first) == std::vector<int>{0, 766, 1024, 30}; }, "first bar hidden"));

  TempFolder other;
  StartOtherUsersRatmon(other.path(), profile, state);
  const std::string box = WaitForWindow("Orvel Ratimo");
  Screenshot(box, "autohide-refused.png");
  // The refused bar docks at the same edge and reserves its strip instead.
  EXPECT_NE(WaitForBar({0, 738, 1024, 30}, true, "second bar docked at the bottom"), "");
  EXPECT_TRUE(waitFor([&] { return WorkArea(desktop()) == std::vector<int>{0, 0, 1024, 738}; }, "its strip reserved"));
}

TEST_F(Ratmon, ConsoleWritesTheTooltipLineAndTheServiceEvents) {
  StartMeasuredLine();
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address().c_str(), 1);
  ChildProcess console({RATMON_BINARY, "--console"});
  std::string line;
  waitFor(
      [&] {
        line = console.WaitForLine("Download");
        const auto rates = ParseRates(line);
        return line.empty() || (rates && rates->rx >= kShapedKbits * 7 / 10 && rates->rx <= kShapedKbits * 11 / 10);
      },
      "shaped rate on the console");
  ASSERT_FALSE(line.empty());
  ASSERT_EQ(kill(ServicePid(), SIGKILL), 0);
  EXPECT_NE(console.WaitForLine("Dienst beendet"), "");
  EXPECT_NE(console.WaitForLine("Download 0 kbit/s Upload 0 kbit/s"), "");
  ASSERT_EQ(Call({"get_mode"}).out, "ii 0 2\n");
  EXPECT_NE(console.WaitForLine("Dienst erreichbar"), "");
  ASSERT_EQ(Call({"SetMode", "is", "2", "eth0"}).out, "i 0\n");
  EXPECT_NE(console.WaitForLine("Zugangsart geändert: LAN"), "");
  ASSERT_EQ(kill(console.pid(), SIGINT), 0);
  EXPECT_EQ(console.WaitForLine("\x01"), "");  // Ctrl-C ends it: its output closes
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(RatmonSwitches, OptimisationSwitchesApplyOrRestoreAndEndAtOnce) {
  TempFolder root;
  const auto dropIn = root.path() / "etc/sysctl.d/60-ratimo-dsl.conf";
  const auto run = [&](const char* option) {
    return rig::runProcess({"env", "RATIMO_ROOT=" + root.path().string(), "DISPLAY=", RATMON_BINARY, option}).status;
  };
  EXPECT_EQ(run("/o1"), 0);
  EXPECT_TRUE(std::filesystem::exists(dropIn));
  EXPECT_EQ(run("-O0"), 0);
  EXPECT_FALSE(std::filesystem::exists(dropIn));
}

}  // namespace
}  // namespace ratimo::test
