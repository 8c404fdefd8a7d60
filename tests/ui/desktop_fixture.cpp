/*
 * Sets up a shaped or idle network line in rig namespaces, writes the service's mode to the
 * registry, starts the service on a private bus and brings up a desktop, then runs ratmon with an
 * environment pointing at the test's root, bus and display. The window helpers run xdotool, xprop,
 * wmctrl and ImageMagick and parse their text output; the waiting helpers poll these through
 * waitFor until a predicate holds. desktop_ is set only by StartServiceAndDesktop, so one of the
 * Start functions must run before any helper that uses the display. Store opens the registry
 * lazily and keeps it alive for the store.
 */
#include "tests/ui/desktop_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/network_mode.h"
#include "tests/rig/process.h"

namespace ratimo::test {

// The whole text must match: %n stores how many characters were read, and comparing that with the
// size rejects anything after the last "kbit/s". For example, "Download 1800 kbit/s Upload 40
// kbit/s" gives {1800, 40}, but the same text with a trailing newline gives nullopt.
std::optional<Rates> ParseRates(const std::string& text) {
  Rates rates;
  // Starting at 0 matters: when the text stops after the second number, %n is never reached, end
  // stays 0 and the size check fails.
  int end = 0;
  if (std::sscanf(text.c_str(), "Download %d kbit/s Upload %d kbit/s%n", &rates.rx, &rates.tx, &end) != 2 ||
      end != static_cast<int>(text.size()))
    return std::nullopt;
  return rates;
}

void RatmonDesktopTest::StartMeasuredLine() {
  auto lan = rig().netns("lan");
  auto peer = rig().netns("peer");
  rig().veth(lan, "eth0", peer, "eth0");
  rig().address(lan, "eth0", "10.99.0.2/24");
  rig().address(peer, "eth0", "10.99.0.1/24");
  // The rate comes from kShapedKbits, the same constant that ShowsShapedRate checks the display
  // against.
  rig().shape(peer, "eth0", std::to_string(kShapedKbits) + "kbit");
  // The engine counts traffic with other networks only: the sender sits one hop away.
  rig().address(peer, "lo", "10.98.0.1/32");
  ASSERT_EQ(rig::runProcess({"ip", "-n", lan.name(), "route", "add", "10.98.0.0/24", "via", "10.99.0.1"}).status, 0);
  // The peer sends (iperf3 in reverse): a download for eth0 of "lan".
  rig().call({"spawn", "sink", peer.name(), "iperf3", "-s", "-B", "10.98.0.1"});
  // The client starts only after the server listens on iperf3's port. With -t 86400 it keeps
  // streaming for the whole test, and -i 0 turns its periodic reports off.
  rig().call({"wait-port", peer.name(), "tcp", "5201"});
  rig().call({"spawn", "stream", lan.name(), "iperf3", "-c", "10.98.0.1", "-R", "-t", "86400", "-i", "0"});
  StartServiceAndDesktop(lan, LAN);
}

void RatmonDesktopTest::StartIdleLan() {
  auto lan = rig().netns("lan");
  // The peer namespace gets no address here, so no traffic crosses eth0.
  rig().veth(lan, "eth0", rig().netns("peer"), "eth0");
  // Adapters are offered with their IPv4 address.
  rig().address(lan, "eth0", "10.99.0.2/24");
  StartServiceAndDesktop(lan, LAN);
}

// RAS writes an empty Service value and 0 for LAN and Router.
void RatmonDesktopTest::StartDialUpService(const rig::Netns& ns) { StartServiceAndDesktop(ns, RAS); }

// In LAN mode the adapter is "eth0" and LAN and Router get 4294967295, a DWORD with all bits set.
// Any other mode gets an empty adapter and 0.
void RatmonDesktopTest::StartServiceAndDesktop(const rig::Netns& ns, int mode) {
  StartBus("-regserver", REAL_ENGINE_LIBRARY, &ns);
  const std::string settings = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings";
  ASSERT_EQ(Reg({"add", settings, "/v", "Mode", "/t", "REG_DWORD", "/d", std::to_string(mode), "/f"}).status, 0);
  ASSERT_EQ(Reg({"add", settings, "/v", "Service", "/t", "REG_SZ", "/d", mode == LAN ? "eth0" : "", "/f"}).status, 0);
  // A LAN line is a multi-PC network behind a router, as setup records it.
  for (const char* bit : {"LAN", "Router"})
    ASSERT_EQ(Reg({"add", settings, "/v", bit, "/t", "REG_DWORD", "/d", mode == LAN ? "4294967295" : "0", "/f"}).status, 0);
  desktop_.emplace(rig().desktop("desk"));
}

// registry_ is kept as a member because the store is built on *registry_. It is declared before
// store_, so it is destroyed after the store.
ui::ProfileStore& RatmonDesktopTest::Store() {
  if (!store_) {
    registry_ = Registry::OpenDefault();  // RATIMO_ROOT is the test's root: ratmon's files
    store_ = std::make_unique<ui::ProfileStore>(*registry_);
  }
  return *store_;
}

// The result is an "env" command line. root/programs comes first on PATH, so recording programs
// shadow real ones, and /usr/bin:/bin is used when PATH is unset. RATMON_BINARY comes last, so
// anything appended becomes ratmon's arguments.
std::vector<std::string> RatmonDesktopTest::Environment(const std::filesystem::path& root,
                                                        const std::string& sessionBus) const {
  const char* path = std::getenv("PATH");
  return {"env", "PATH=" + (root / "programs").string() + ":" + (path ? path : "/usr/bin:/bin"),
          "DISPLAY=" + desktop_->display(), "QT_QPA_PLATFORM=xcb", "DBUS_SYSTEM_BUS_ADDRESS=" + address(),
          "DBUS_SESSION_BUS_ADDRESS=" + sessionBus, "RATIMO_ROOT=" + root.string(), "HOME=" + (root / "home").string(),
          "XDG_RUNTIME_DIR=" + root.string(), RATMON_BINARY};
}

std::vector<std::string> RatmonDesktopTest::Environment() const {
  // When no session bus was chosen, the system bus address serves as the session bus too;
  // WithoutSessionBus replaces it with kNoBus.
  return Environment(root(), sessionBus_.empty() ? address() : sessionBus_);
}

// RATIMO_ROOT is changed for this whole process while the other user's records are written. The
// inner scope closes the store and registry before the variable is set back to this test's root.
void RatmonDesktopTest::StartOtherUsersRatmon(const std::filesystem::path& root, const ui::UiProfile& profile,
                                              const ui::BarState& bar) {
  // The user's file is found below RATIMO_ROOT, as ratmon finds it.
  setenv("RATIMO_ROOT", root.c_str(), 1);
  {
    auto registry = Registry::OpenDefault();
    ui::ProfileStore store(*registry);
    EXPECT_TRUE(store.SaveProfile(profile));
    EXPECT_TRUE(store.SaveBarState(bar));
  }
  setenv("RATIMO_ROOT", this->root().c_str(), 1);
  std::vector<std::string> command{"spawn", "other-ratmon", "-"};
  for (const auto& part : Environment(root, kNoBus)) command.push_back(part);
  rig().call(command);
}

void RatmonDesktopTest::StartRatmon(const std::vector<std::string>& args) {
  std::vector<std::string> command{"spawn", "ratmon", "-"};
  for (const auto& part : Environment()) command.push_back(part);
  command.insert(command.end(), args.begin(), args.end());
  rig().call(command);
}

// Unlike StartRatmon, this runs ratmon to its end and returns its status and output.
rig::ProcessResult RatmonDesktopTest::RunRatmon(const std::vector<std::string>& args) {
  auto argv = Environment();
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

// The record is appended to and never truncated, so each run adds its lines. For example,
// arguments "/x;" and "rm" add "/x;", "rm", "--". owner_all makes the script executable.
std::filesystem::path RatmonDesktopTest::RecordingProgram(const std::string& name) {
  const auto folder = root() / "programs";
  std::filesystem::create_directories(folder);
  const auto record = root() / (name + ".record");
  const auto program = folder / name;
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string()
           << "'; done\necho -- >> '" << record.string() << "'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return record;
}

std::vector<std::string> RatmonDesktopTest::Recorded(const std::filesystem::path& record) {
  std::ifstream in(record);
  std::vector<std::string> lines;
  // A missing record file fails the first getline, which gives an empty vector.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

rig::ProcessResult RatmonDesktopTest::Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"env", "DISPLAY=" + desktop_->display(), "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

void RatmonDesktopTest::Drag(int fromX, int fromY, int toX, int toY) {
  Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY)});
  Xdo({"mousedown", "1"});
  Xdo({"mousemove", std::to_string(toX), std::to_string(toY)});
  // The button is released one pixel past (toX, toY).
  Xdo({"mousemove_relative", "1", "1"});
  Xdo({"mouseup", "1"});
}

rig::ProcessResult RatmonDesktopTest::Wmctrl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"env", "DISPLAY=" + desktop_->display(), "wmctrl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

std::vector<std::string> RatmonDesktopTest::RatmonWindows() {
  std::istringstream found(Xdo({"search", "--onlyvisible", "--classname", "ratmon"}).out);
  std::vector<std::string> ids;
  // Splitting on whitespace reads xdotool's one-id-per-line output; no match gives an empty list.
  for (std::string id; found >> id;) ids.push_back(id);
  return ids;
}

std::string RatmonDesktopTest::WaitForWindow(const std::function<bool(const std::string&)>& wanted,
                                             const std::string& what) {
  std::string window;
  waitFor(
      [&] {
        // When several windows match, the last in xdotool's order wins. If waitFor gives up, the
        // empty string is returned.
        for (const auto& id : RatmonWindows())
          if (wanted(id)) window = id;
        return !window.empty();
      },
      what);
  return window;
}

std::string RatmonDesktopTest::WaitForWindow(const std::string& title) {
  return WaitForWindow([&](const std::string& id) { return Title(id) == title; }, "window \"" + title + "\"");
}

std::string RatmonDesktopTest::WaitForRates() {
  return WaitForWindow([&](const std::string& id) { return ParseRates(Title(id)).has_value(); }, "display of the rates");
}

std::string RatmonDesktopTest::WaitForBar(const std::vector<int>& at, bool docked, const std::string& what) {
  return WaitForWindow(
      [&](const std::string& id) {
        const bool dock = Xprop(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DOCK") != std::string::npos;
        // All three must hold: the title parses as rates, the geometry matches exactly, and the
        // dock type equals `docked`.
        return ParseRates(Title(id)) && Geometry(id) == at && dock == docked;
      },
      what);
}

std::string RatmonDesktopTest::StartOtherWindow(const std::string& geometry) {
  rig().call({"spawn", "other", "-", "env", "DISPLAY=" + desktop_->display(), "xmessage", "-title", "Anderes Fenster",
              "-geometry", geometry, "Ein anderes Programm"});
  return desktop_->findWindow("^Anderes Fenster$");
}

bool RatmonDesktopTest::Above(const std::string& upper, const std::string& lower) {
  // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600014": bottom first.
  std::istringstream list(
      rig::runProcess({"xprop", "-display", desktop_->display(), "-root", "_NET_CLIENT_LIST_STACKING"}).out);
  // xdotool ids are decimal and xprop ids are hexadecimal, so both are compared as numbers. For
  // example, "6291476" equals 0x600014.
  const unsigned long up = std::stoul(upper), low = std::stoul(lower);
  bool lowerSeen = false;
  for (std::string word; list >> word;) {
    // This skips the property name, "window", "id" and "#". stoul stops at the trailing comma of
    // "0x400007,".
    if (word.rfind("0x", 0) != 0) continue;
    const unsigned long id = std::stoul(word, nullptr, 16);
    if (id == low) lowerSeen = true;
    // Because the list runs bottom first, the result is true only if lower appeared before upper;
    // an absent upper gives false.
    if (id == up) return lowerSeen;
  }
  return false;
}

std::string RatmonDesktopTest::Title(const std::string& window) {
  std::string title = Xdo({"getwindowname", window}).out;
  // A window that no longer exists yields an empty title, which callers take as the window having
  // closed.
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string RatmonDesktopTest::Xprop(const std::string& window, const std::string& name) {
  return rig::runProcess({"xprop", "-display", desktop_->display(), "-id", window, name}).out;
}

std::vector<int> RatmonDesktopTest::Geometry(const std::string& window) {
  // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH\n".
  const std::string out = Xdo({"getwindowgeometry", window}).out;
  const auto position = out.find("Position:"), geometry = out.find("Geometry:");
  int x, y, width, height;
  if (position == std::string::npos || geometry == std::string::npos ||
      std::sscanf(out.c_str() + position, "Position: %d,%d", &x, &y) != 2 ||
      std::sscanf(out.c_str() + geometry, "Geometry: %dx%d", &width, &height) != 2)
    return {};
  return {x, y, width, height};
}

bool RatmonDesktopTest::ShowsShapedRate(const std::string& window) {
  const auto rates = ParseRates(Title(window));
  // With kShapedKbits = 2000, rx must lie in 1400..2200, and tx must be positive and below rx/4.
  // For example, rx 1800 allows tx 1..449.
  return rates && rates->rx >= kShapedKbits * 7 / 10 && rates->rx <= kShapedKbits * 11 / 10 && rates->tx > 0 &&
         rates->tx < rates->rx / 4;
}

std::string RatmonDesktopTest::PixelColour(const std::string& window, int x, int y) {
  const auto png = outputDir() / "pixel.png";
  desktop_->screenshot(window, png);
  auto pixel = rig::runProcess({"convert", png.string(), "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                                "-depth", "8", "txt:-"});
  std::filesystem::remove(png);
  // "# ImageMagick pixel enumeration: ...\n0,0: (155,47,47)  #9B2F2F  srgb(155,47,47)"
  const auto hash = pixel.out.find(" #");
  // The seven characters after the space form "#rrggbb". Without one, the raw output is returned,
  // so a failed comparison shows it.
  return hash == std::string::npos ? pixel.out : pixel.out.substr(hash + 1, 7);
}

void RatmonDesktopTest::Screenshot(const std::string& window, const std::string& name) {
  // A window just mapped is one colour until it has painted itself.
  const auto png = outputDir() / name;
  waitFor(
      [&] {
        desktop_->screenshot(window, png);
        // identify's %k counts distinct colours; the window is taken as painted once there is more
        // than one.
        return rig::runProcess({"identify", "-format", "%k", png.string()}).out != "1";
      },
      "a painted " + name);
}

std::string RatmonDesktopTest::Picture(const std::string& window) {
  const auto png = outputDir() / "picture.png";
  desktop_->screenshot(window, png);
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(png);
  return bytes;
}

void RatmonDesktopTest::Focus(const std::string& window) {
  Xdo({"windowactivate", "--sync", window});
  // The reply is the decimal id with a newline, compared exactly with `window`.
  waitFor([&] { return Xdo({"getwindowfocus"}).out == window + "\n"; }, "the keyboard on " + window);
}

void RatmonDesktopTest::Press(const std::string& window, const std::string& key) {
  Focus(window);
  // Through the keyboard itself, not sent to the window: keys then arrive after the focus did.
  Xdo({"key", key});
}

bool RatmonDesktopTest::PressAndWaitForChange(const std::string& window, const std::string& key) {
  Focus(window);
  // The picture is taken after Focus, so a repaint from gaining focus is not counted as the key's
  // effect.
  const std::string before = Picture(window);
  Xdo({"key", key});
  return waitFor([&] { return Picture(window) != before; }, "a change after " + key + " in " + window);
}

}  // namespace ratimo::test
