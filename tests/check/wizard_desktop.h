// The wizard's windows on the rig's desktop (Xvfb, openbox): orvelcheck started in a namespace
// of the test, driven with xdotool, watched through its log file, its registry marks and the
// files it hands to the desktop (a stand-in xdg-open notes them). Its pppd is the stand-in of
// pppd_stand_in.h.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/check/check_rig.h"
#include "tests/rig/process.h"

namespace ratimo::check::test {

class WizardDesktop : public CheckRig {
 protected:
  void SetUp() override;
  // Keeps the run's log with the screenshots.
  void TearDown() override;

  // The machine's root, in the rig's run folder: the user's socket below it must stay within
  // the 108 characters of a socket address.
  std::filesystem::path root() { return rig().folder() / "root"; }
  // Starts the wizard in `ns` on the desktop, with the command line `args`.
  void StartWizard(const rig::Netns& ns, const std::vector<std::string>& args = {});
  // Runs one more wizard in `ns` to its end.
  rig::ProcessResult RunWizard(const rig::Netns& ns);

  // A visible window with exactly this title that is none of `known`.
  std::string WaitForWindow(const std::string& title, const std::set<std::string>& known = {});
  // Activates the window and types the keys, one after another ("Return", "alt+p", "Down Tab space").
  void Keys(const std::string& window, const std::string& keys);
  // Types the keys and waits until the window's picture changes: the next key then finds the
  // page or state these brought, however slow the machine.
  void KeysAndWaitForChange(const std::string& window, const std::string& keys);
  // Waits until the sheet's default button takes Return and its mnemonic: Weiter, or Finish
  // where it stands, once the page's step has ended.
  void WaitForDefaultButton(const std::string& sheet);
  // Weiter, once the page's step let it be pressed; returns when the next page shows.
  void Next(const std::string& sheet);
  // Types the text into the window's focused control.
  void Type(const std::string& window, const std::string& text);
  void Screenshot(const std::string& window, const std::string& name);
  // Presses the keys in the window until it is gone (a dialog whose button first aborts its
  // step and closes it once the step ended).
  void KeysUntilGone(const std::string& window, const std::string& keys);
  // Waits until the window is closed: the window below it takes keys again.
  void WaitForGone(const std::string& window);
  // Step 3 fetched the line's rates and stored them for the service (the concentrator's
  // document: 2048 down).
  void WaitForLineConfig();
  // Waits until the run's log holds `text` (Windows-1252 bytes; ASCII texts compare as they are).
  void WaitForLog(const std::string& text);
  std::string Log();
  // The files the wizard opened on the desktop, in order.
  std::vector<std::string> Opened() const;
  // A value of the wizard's keys in the machine's registry.
  std::optional<std::uint32_t> Dword(const std::string& key, const std::string& name);
  std::optional<std::string> Text(const std::string& key, const std::string& name);

 private:
  std::vector<std::string> Environment();
  rig::ProcessResult Xdo(const std::vector<std::string>& args);
  void Activate(const std::string& window);
  // Types the keys into the window that has the keyboard.
  void Press(const std::string& keys);
  bool Visible(const std::string& window);
  // The window's picture as PNG bytes.
  std::string Picture(const std::string& window);

  std::optional<rig::Desktop> desktop_;
};

}  // namespace ratimo::check::test
