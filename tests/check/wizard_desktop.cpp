#include "tests/check/wizard_desktop.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/registry_keys.h"
#include "platform/registry/registry.h"
#include "tests/check/batch_process.h"
#include "tests/check/pppd_stand_in.h"

namespace ratimo::check::test {

namespace fs = std::filesystem;

void WizardDesktop::SetUp() {
  CheckRig::SetUp();
  fs::remove(outputDir() / "opened.txt");
  fs::create_directories(outputDir() / "bin");
  fs::create_directories(outputDir() / "runtime");
  ::chmod((outputDir() / "runtime").c_str(), 0700);
  // The desktop's opener: notes what it was given.
  const fs::path opener = outputDir() / "bin/xdg-open";
  // The script appends, so each file the wizard opens becomes one more line, in order, for Opened
  // to read back.
  std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << (outputDir() / "opened.txt").string() << "'\n";
  // owner_all includes the execute bit; without it the wizard could not run the script as
  // xdg-open.
  fs::permissions(opener, fs::perms::owner_all);
  WritePppdStandIn(outputDir() / "bin");
  // Set in this process too, not only in the wizard's environment, so helpers here that depend on
  // it see the same root.
  setenv("RATIMO_ROOT", root().c_str(), 1);
  desktop_.emplace(rig().desktop("desk"));
}

void WizardDesktop::TearDown() {
  // Copies the log into the output folder as OrvelCheck.txt before the base class tears down.
  std::ofstream(outputDir() / "OrvelCheck.txt", std::ios::binary) << Log();
  CheckRig::TearDown();
}

std::vector<std::string> WizardDesktop::Environment() {
  // The list starts with "env", so it is a command that sets these variables and then runs
  // ORVELCHECK; StartWizard and RunWizard each put their own launcher in front of it.
  return {"env",
          "DISPLAY=" + desktop_->display(),
          "QT_QPA_PLATFORM=xcb",
          "RATIMO_ROOT=" + root().string(),
          "HOME=" + (root() / "home/root").string(),
          "XDG_RUNTIME_DIR=" + (outputDir() / "runtime").string(),
          // No session bus: the one-instance marker is the user's socket.
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
          "PATH=" + (outputDir() / "bin").string() + ":" + std::getenv("PATH"),
          ORVELCHECK};
}

void WizardDesktop::StartWizard(const rig::Netns& ns, const std::vector<std::string>& args) {
  std::vector<std::string> command{"spawn", "wizard", ns.name()};
  for (const auto& part : Environment()) command.push_back(part);
  // The wizard's own arguments go after ORVELCHECK, the last entry of Environment.
  command.insert(command.end(), args.begin(), args.end());
  rig().call(command);
}

rig::ProcessResult WizardDesktop::RunWizard(const rig::Netns& ns) {
  std::vector<std::string> argv{"ip", "netns", "exec", ns.name()};
  for (const auto& part : Environment()) argv.push_back(part);
  return rig::runProcess(argv);
}

rig::ProcessResult WizardDesktop::Xdo(const std::vector<std::string>& args) {
  // Only DISPLAY is set: xdotool talks to the desktop from the test's own namespace.
  std::vector<std::string> argv{"env", "DISPLAY=" + desktop_->display(), "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

std::string WizardDesktop::WaitForWindow(const std::string& title, const std::set<std::string>& known) {
  std::string window;
  waitFor(
      [&] {
        // xdotool takes the name as a regular expression; the anchors make the title match whole,
        // not as part of a longer one.
        std::istringstream found(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).out);
        // Ids come one per word; the last one not in `known` is kept, so a dialog titled like the
        // sheet is found by passing the sheet's id.
        for (std::string id; found >> id;)
          if (!known.count(id)) window = id;
        return !window.empty();
      },
      "window \"" + title + "\"");
  return window;
}

void WizardDesktop::Activate(const std::string& window) {
  // Typed keys go to the window with the keyboard: make sure it is this one. Activating it again
  // when it already has the keyboard would take it away for a moment, and lose keys typed then.
  waitFor(
      [&] {
        // getwindowfocus prints the id followed by a newline.
        if (Xdo({"getwindowfocus"}).out == window + "\n") return true;
        // Activation is checked again on the next pass rather than trusted after --sync.
        Xdo({"windowactivate", "--sync", window});
        return false;
      },
      "the keyboard on " + window);
}

void WizardDesktop::Keys(const std::string& window, const std::string& keys) {
  Activate(window);
  Press(keys);
}

void WizardDesktop::Press(const std::string& keys) {
  // --clearmodifiers releases held modifier keys for these presses; "Down Tab space" becomes three
  // arguments, pressed in that order.
  std::vector<std::string> args{"key", "--clearmodifiers"};
  std::istringstream each(keys);
  for (std::string key; each >> key;) args.push_back(key);
  EXPECT_EQ(Xdo(args).status, 0) << keys;
}

void WizardDesktop::KeysAndWaitForChange(const std::string& window, const std::string& keys) {
  Activate(window);
  // The picture is taken before pressing, so only a change after these keys ends the wait; the PNG
  // bytes are compared, so any changed pixel counts.
  const std::string before = Picture(window);
  Press(keys);
  waitFor([&] { return Picture(window) != before; }, "a change after " + keys + " in " + window);
}

void WizardDesktop::WaitForDefaultButton(const std::string& sheet) {
  // The style outlines an enabled default button in the highlight's blue (a disabled one in
  // grey); nothing else in the sheet's bottom row is drawn in it.
  const auto png = outputDir() / "buttons.png";
  waitFor(
      [&] {
        desktop_->screenshot(sheet, png);
        // The bottom 40 rows are cropped; -fx gives 1 where blue exceeds red by more than 0.3, and
        // maxima is 1 if any pixel does. A pixel with blue 0.8 and red 0.1 gives 0.7 and counts;
        // grey, where both are equal, gives 0.
        const auto blue = rig::runProcess({"convert", png.string(), "-gravity", "South", "-crop", "0x40+0+0", "+repage",
                                           "-fx", "(b-r)>0.3", "-format", "%[fx:maxima]", "info:"});
        return blue.out == "1";
      },
      "the default button of " + sheet + " enabled");
  // The screenshot is removed only after the button was found.
  fs::remove(png);
}

void WizardDesktop::Next(const std::string& sheet) {
  WaitForDefaultButton(sheet);
  KeysAndWaitForChange(sheet, "Return");
}

std::string WizardDesktop::Picture(const std::string& window) {
  const auto png = outputDir() / "picture.png";
  desktop_->screenshot(window, png);
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(png);
  return bytes;
}

void WizardDesktop::Type(const std::string& window, const std::string& text) {
  Activate(window);
  EXPECT_EQ(Xdo({"type", "--clearmodifiers", text}).status, 0) << text;
}

void WizardDesktop::Screenshot(const std::string& window, const std::string& name) {
  desktop_->screenshot(window, outputDir() / name);
}

bool WizardDesktop::Visible(const std::string& window) {
  // A newline is put in front so every id, the first one too, is matched as a whole line: id 19
  // does not match inside 190. The name "." matches any window whose name has at least one
  // character.
  return ("\n" + Xdo({"search", "--onlyvisible", "--name", "."}).out).find("\n" + window + "\n") != std::string::npos;
}

void WizardDesktop::KeysUntilGone(const std::string& window, const std::string& keys) {
  waitFor(
      [&] {
        if (!Visible(window)) return true;
        // --window sends the keys to that window without activating it; they are sent again on
        // each pass, since the first press may only abort the dialog's step.
        Xdo({"key", "--window", window, keys});
        return false;
      },
      "window " + window + " closed by " + keys);
}

void WizardDesktop::WaitForGone(const std::string& window) {
  waitFor([&] { return !Visible(window); }, "window " + window + " closed");
}

void WizardDesktop::WaitForLineConfig() {
  WaitForLog("Download der Anschlusskonfigurations-Daten erfolgreich.");
  waitFor([&] { return Dword(keys::kMain, "DS") == 2048u; }, "the line's rates stored");
}

std::string WizardDesktop::Log() {
  // A missing or empty log file gives an empty string.
  std::ifstream in(LogFileBelow(root()), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WizardDesktop::WaitForLog(const std::string& text) {
  waitFor([&] { return Log().find(text) != std::string::npos; }, "log line \"" + text + "\"");
}

std::vector<std::string> WizardDesktop::Opened() const {
  // SetUp removes opened.txt, so before the wizard opens anything this list is empty.
  std::ifstream in(outputDir() / "opened.txt");
  std::vector<std::string> files;
  for (std::string line; std::getline(in, line);) files.push_back(line);
  return files;
}

std::optional<std::uint32_t> WizardDesktop::Dword(const std::string& key, const std::string& name) {
  const auto value = Registry::OpenDefault()->GetValue(RegRoot::HKLM, key, name);
  // A value that is not there gives nullopt instead of a number.
  return value ? value->AsDword() : std::nullopt;
}

std::optional<std::string> WizardDesktop::Text(const std::string& key, const std::string& name) {
  const auto value = Registry::OpenDefault()->GetValue(RegRoot::HKLM, key, name);
  return value ? value->AsString() : std::nullopt;
}

}  // namespace ratimo::check::test
