// ratmon on the rig's desktop (Xvfb, openbox, trayer) against the real vrxsvc on a private bus:
// the service measures eth0 of its own namespace in LAN mode, where a peer sends a TCP stream
// through a token bucket, so the rates to show are known.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/service/bus_fixture.h"
#include "ui/core/profile_store.h"

namespace ratimo::test {

// The download and upload kbit/s of a "Download %d kbit/s Upload %d kbit/s" text.
struct Rates {
  int rx = -1, tx = -1;
};
std::optional<Rates> ParseRates(const std::string& text);

class RatmonDesktopTest : public ServiceBusTest {
 protected:
  // The shaped line's rate in kbit/s.
  static constexpr int kShapedKbits = 2000;

  // Namespaces, the shaped stream, the bus with vrxsvc (registered with the real engine) in
  // LAN mode on eth0, and the desktop.
  void StartMeasuredLine();
  // The same without the stream: the service measures an idle eth0.
  void StartIdleLan();
  // The service in dial-up mode in `ns` (no connection up), and the desktop.
  void StartDialUpService(const rig::Netns& ns);
  // The user's stored records before ratmon starts.
  ui::ProfileStore& Store();
  // Starts ratmon on the desktop with the bus as its system and session bus.
  void StartRatmon(const std::vector<std::string>& args = {});
  // From now on ratmon finds no session bus (its marker is then a socket of the user's).
  void WithoutSessionBus() { sessionBus_ = kNoBus; }
  // A program named `name` that ratmon finds first on its PATH and that appends its arguments,
  // one line each and then a line "--", to the returned file.
  std::filesystem::path RecordingProgram(const std::string& name);
  // The lines a recording program wrote (empty when it never ran).
  std::vector<std::string> Recorded(const std::filesystem::path& record);
  // Another user's ratmon on the same screen and service: its own records below `root` (written
  // first) and its own marker.
  void StartOtherUsersRatmon(const std::filesystem::path& root, const ui::UiProfile& profile, const ui::BarState& bar);
  // Runs one more ratmon to its end (a second instance).
  rig::ProcessResult RunRatmon(const std::vector<std::string>& args);

  const rig::Desktop& desktop() const { return *desktop_; }
  // xdotool on the desktop.
  rig::ProcessResult Xdo(const std::vector<std::string>& args);
  rig::ProcessResult Wmctrl(const std::vector<std::string>& args);
  // Presses the primary button at (fromX, fromY), moves to (toX, toY) and one pixel on, and
  // lets go.
  void Drag(int fromX, int fromY, int toX, int toY);
  // The visible windows of ratmon (displays, menus, tooltips, dialogs).
  std::vector<std::string> RatmonWindows();
  // A visible window of ratmon that is wanted.
  std::string WaitForWindow(const std::function<bool(const std::string& window)>& wanted, const std::string& what);
  std::string WaitForWindow(const std::string& title);
  // The window that shows "Download %d kbit/s Upload %d kbit/s" (compact window or toolbar).
  std::string WaitForRates();
  // The toolbar at {x, y, width, height}, docked or floating. A change between the two brings a
  // new window; the old one shows the drag until the button comes up.
  std::string WaitForBar(const std::vector<int>& at, bool docked, const std::string& what);
  // Another program's window titled "Anderes Fenster" at `geometry` ("WxH+X+Y").
  std::string StartOtherWindow(const std::string& geometry);
  // Whether the window manager stacks `upper` above `lower`.
  bool Above(const std::string& upper, const std::string& lower);
  std::string Title(const std::string& window);
  // xprop's line for the window's property ("NAME(TYPE) = value", or that it has none).
  std::string Xprop(const std::string& window, const std::string& name);
  // {x, y, width, height} as xdotool reports the window.
  std::vector<int> Geometry(const std::string& window);
  // The window's rates reach the shaped rate (within what framing and TCP leave of it).
  bool ShowsShapedRate(const std::string& window);
  // "#rrggbb" of one pixel of the window.
  std::string PixelColour(const std::string& window, int x, int y);
  // The window's picture into outputDir() once it has painted itself.
  void Screenshot(const std::string& window, const std::string& name);
  // Activates the window and waits until it has the keyboard.
  void Focus(const std::string& window);
  // Presses `key` in the window once it has the keyboard.
  void Press(const std::string& window, const std::string& key);
  // Presses `key` in the window and waits until its picture changes: the next key then finds
  // the page or state this one brought, however slow the machine.
  bool PressAndWaitForChange(const std::string& window, const std::string& key);

 private:
  // The window's picture as PNG bytes.
  std::string Picture(const std::string& window);
  static constexpr const char* kNoBus = "unix:path=/nonexistent/bus";
  std::vector<std::string> Environment(const std::filesystem::path& root, const std::string& sessionBus) const;
  std::vector<std::string> Environment() const;
  void StartServiceAndDesktop(const rig::Netns& ns, int mode);

  std::optional<rig::Desktop> desktop_;
  std::string sessionBus_;
  std::filesystem::path programs_;  // the recording programs, first on ratmon's PATH
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<ui::ProfileStore> store_;
};

}  // namespace ratimo::test
