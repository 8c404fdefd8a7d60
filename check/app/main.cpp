// orvelcheck: the function test wizard on the desktop, or with --batch without a display.
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>

#include "check/app/command_line.h"
#include "check/app/rates_store.h"
#include "check/app/update_only.h"
#include "check/app/wizard_app.h"
#include "check/core/batch_run.h"
#include "platform/registry/registry.h"
#include "service/program/instance_marker.h"
#include "service/program/quit_signals.h"

namespace {

using namespace ratimo;
using namespace ratimo::check;

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

int RunWindows(int argc, char** argv, const StartOptions& options) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  QStringList switches = app.arguments();
  switches.removeFirst();
  // The wizard's dialog class, as part of the bus name.
  InstanceMarker marker({QStringLiteral("OrvelCheck.Wizard_1a20038a_b900_4c12_8182_e639dfde8cb9"),
                         QStringLiteral("/OrvelCheck"), QStringLiteral("OrvelCheck.Wizard"), "orvelcheck.socket"});
  std::unique_ptr<WizardApp> wizard;
  if (!marker.Claim([&](const QString&) {
        if (wizard) wizard->Activate();
      }))
    return marker.Forward(QStringLiteral("show")) ? 0 : 1;
  auto registry = Registry::OpenDefault();
  wizard = std::make_unique<WizardApp>(*registry, options, switches.join(QLatin1Char(' ')));
  wizard->Start();
  // SIGTERM and the end of the session end the wizard like "Beenden".
  QuitSignals quit(QDBusConnection::sessionBus());
  const int status = app.exec();
  if (!wizard->End()) {
    // A step is still inside the probe and uses the sheet: nothing may be unwound under it.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = ParseProgramArguments(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "orvelcheck: %s\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  if (parsed.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (const auto kind = parsed.options.start.updateKind)
    return RunUpdateOnlyProgram(argc, argv, *kind, !parsed.batch && HasDisplay());
  if (parsed.batch) {
    // The bus to the service, where a plain user's rates are stored, wants the application object.
    QCoreApplication app(argc, argv);
    auto registry = Registry::OpenDefault();
    // The update the access test finds is taken as on the terminal (not with --json: its one
    // line is the run's result).
    std::string lastProgress;
    const auto update = [&lastProgress](IUpdateFetcher& fetcher) { return TerminalHost(fetcher, lastProgress); };
    return parsed.options.json ? RunBatch(parsed.options, *registry, stdout, StoreRates)
                               : RunBatch(parsed.options, *registry, stdout, StoreRates, update);
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "orvelcheck: Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt). Ohne Bildschirm "
                         "läuft der Test mit --batch.\n");
    return 2;
  }
  return RunWindows(argc, argv, parsed.options.start);
}
