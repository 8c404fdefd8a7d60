// ratmon: the user interface. The tray icon, the rate displays and the options; with
// --console the rates in a terminal instead, for machines without a desktop.
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <memory>

#include "common/ratimo_client.h"
#include "platform/clock.h"
#include "service/optimizer/tcp_optimizer.h"
#include "service/program/instance_marker.h"
#include "service/program/qt_event_loop.h"
#include "service/program/quit_signals.h"
#include "ui/console_view.h"
#include "ui/core/command_line.h"
#include "ui/core/frame_logic.h"
#include "ui/core/profile_store.h"
#include "ui/main_frame.h"
#include "ui/painting.h"

namespace {

using namespace ratimo;
using namespace ratimo::ui;

int Optimise(bool on) {
  auto registry = Registry::OpenDefault();
  TcpOptimizer optimizer(*registry, TcpOptimizer::DefaultFiles());
  return optimizer.Optimise(on) == S_OK ? 0 : 1;
}

int RunConsole(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto registry = Registry::OpenDefault();
  ProfileStore store(*registry);
  UiProfile profile = store.LoadProfile();
  QtEventLoop loop;
  ConsoleView view(stdout);
  std::unique_ptr<FrameLogic> frame;
  RatimoClient client(QDBusConnection::systemBus(),
                      {[&](std::int32_t connected, std::int32_t count) {
                         view.RasNotify(connected, count);
                         frame->OnRasNotify(connected, count);
                       },
                       [&](std::int32_t source) { view.RasError(source); },
                       [&](std::int32_t mode) {
                         view.ModeChanged(mode);
                         frame->OnModeChanged(mode);
                       },
                       [&](bool present) {
                         view.Owner(present);
                         frame->OnServiceOwner(present);
                       }});
  frame = std::make_unique<FrameLogic>(loop, client, view, profile);
  // No wait for a starting desktop here: the terminal wants its rates now.
  frame->Start(kBootQuietMs, false);
  return app.exec();
}

int RunWindows(int argc, char** argv, bool openOptions) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  app.setFont(DisplayFont(12));
  // The main frame's window class, as part of the bus name.
  InstanceMarker marker({QStringLiteral("Ratmon.MainFrame_F5031112_993C_4CD0_A9D8_CE8E4E72DB5A"),
                         QStringLiteral("/Ratmon"), QStringLiteral("Ratmon.MainFrame"), "ratmon.socket"});
  std::unique_ptr<MainFrame> frame;
  if (!marker.Claim([&](const QString& command) {
        if (frame) frame->Command(command);
      })) {
    // Another instance runs for this user: it gets the command, this one ends.
    return marker.Forward(openOptions ? QStringLiteral("options") : QStringLiteral("show")) ? 0 : 1;
  }
  frame = std::make_unique<MainFrame>(Registry::OpenDefault(), true);
  frame->Start(openOptions);
  // The end of the session (its bus goes, or SIGTERM) ends ratmon in order: the profile is written.
  QuitSignals quit(QDBusConnection::sessionBus());
  const int status = app.exec();
  frame.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.help) {
    std::printf("Aufruf: ratmon [/options] [/o1 | /o0] [--console]\n"
                "  /options   öffnet die Einstellungen (auch in einem schon laufenden ratmon)\n"
                "  /o1        schaltet die TCP/IP-Optimierung für DSL ein und endet\n"
                "  /o0        stellt die TCP/IP-Standardwerte wieder her und endet\n"
                "  --console  zeigt Download- und Upload-Rate einmal je Sekunde im Terminal\n");
    return 0;
  }
  if (line.optimisation != Optimisation::None) return Optimise(line.optimisation == Optimisation::Apply);
  if (line.console) return RunConsole(argc, argv);
  return RunWindows(argc, argv, line.openOptions);
}
