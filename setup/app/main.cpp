// vrxinst: installs, completes, updates and removes the suite. Message boxes on a desktop,
// plain questions on a terminal, none at all with "q".
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "service/optimizer/tcp_optimizer.h"
#include "setup/app/qt_dialogs.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"
#include "setup/core/texts.h"

namespace {

using namespace ratimo;
using namespace ratimo::setup;

// This text is printed only for the help switch; a call without any mode shows Text(kTextUsage)
// through the dialogs instead.
constexpr const char* kUsage =
    "Aufruf: vrxinst [/p[a,b]] [/s | /n] [/u] [/q]\n"
    "  /p    bereitet die Installation vor (a: nötiger Build der installierten Version, b: eigener Build)\n"
    "  /s    installiert aus dem Ordner, in dem vrxinst liegt, und schließt die Installation ab\n"
    "  /n    das Gleiche als Update\n"
    "  /u    deinstalliert (nicht zusammen mit /s oder /n)\n"
    "  /q    ohne Fragen\n"
    "Installationsordner: /opt/orvel-ratimo (unter RATIMO_ROOT, wenn gesetzt)\n";

// A desktop needs a non-empty DISPLAY or WAYLAND_DISPLAY; otherwise the questions go to the
// terminal.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// The tree `cmake --install` put this program into: the folder above its bin/.
std::filesystem::path StagedTree() {
  std::error_code ec;
  // For example, /stage/bin/vrxinst gives /stage; if the link cannot be read, the result is an
  // empty path.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path().parent_path();
}

int Caption(const Switches& switches) {
  if (switches.uninstall) return kTextCaptionUninstall;
  return switches.update ? kTextCaptionUpdate : kTextCaptionInstall;
}

int Run(const Switches& switches, Dialogs& dialogs, Registry& registry, bool quiet) {
  TcpOptimizer optimizer(registry, TcpOptimizer::DefaultFiles());
  LogindRestarter restarter;
  SetupRun run{registry, dialogs, restarter, StagedTree(), quiet, [&] { return optimizer.AlreadyOptimised(); }};
  if (switches.uninstall) return Uninstall(run);
  if (switches.prepare) {
    // A preparation alone ends after Prepare; with /s or /n the run goes on to Complete, but only
    // when Prepare returned kExitOk.
    if (int status = Prepare(run, switches); status != kExitOk || !(switches.complete || switches.update)) return status;
  }
  return Complete(run);
}

}  // namespace

int main(int argc, char** argv) {
  const Switches switches = ParseSwitches(std::vector<std::string>(argv + 1, argv + argc));
  if (switches.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const bool desktop = HasDisplay();
  std::unique_ptr<QApplication> app;
  std::unique_ptr<Dialogs> dialogs;
  // The QApplication is created only for message boxes, since terminal dialogs need none; a quiet
  // run or a missing display gets terminal dialogs.
  auto openDialogs = [&](bool quiet) {
    const std::string caption = Text(Caption(switches));
    if (!quiet && desktop) {
      app = std::make_unique<QApplication>(argc, argv);
      dialogs = std::make_unique<QtDialogs>(caption);
    } else {
      dialogs = std::make_unique<TerminalDialogs>(caption);
    }
  };
  // Conflicting switches and a call without any mode are answered before the registry is opened,
  // so only the /q switch decides how they are shown.
  if (const std::string conflict = ConflictText(switches); !conflict.empty()) {
    openDialogs(switches.quiet);
    dialogs->Warning(conflict);
    return kExitRefused;
  }
  if (!switches.AnyMode()) {
    openDialogs(switches.quiet);
    dialogs->Notice(Text(kTextUsage));
    return kExitOk;
  }
  auto registry = Registry::OpenDefault();
  SetupValues values(*registry);
  // A stored Silent value makes the run quiet in the same way as /q.
  const bool quiet = switches.quiet || values.Silent();
  openDialogs(quiet);
  // Root is required; before refusing, the setup is also stored as not ok.
  if (geteuid() != 0) {
    values.SetSetupOk(false);
    dialogs->Warning(Text(kTextNeedAdmin));
    return kExitRefused;
  }
  return Run(switches, *dialogs, *registry, quiet);
}
