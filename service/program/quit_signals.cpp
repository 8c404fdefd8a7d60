/*
 * Turns SIGTERM, SIGINT and the bus's Disconnected signal into QCoreApplication::quit. The signal
 * handler only writes one byte into a non-blocking pipe. A QSocketNotifier on the read end wakes
 * the event loop, which drains the pipe and quits from ordinary code. The destructor restores the
 * default handlers and closes both ends.
 */
#include "service/program/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace ratimo {
namespace {

int pipeEnds[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Only write is called here because it is async-signal-safe; a failed write is ignored, since a
  // full pipe already holds a wake-up byte.
  [[maybe_unused]] auto written = write(pipeEnds[1], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(QDBusConnection bus) {
  // A server without its bus is of no use to anyone.
  bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
              QStringLiteral("Disconnected"), this, SLOT(OnBusDisconnected()));
  // If the pipe cannot be made, no handlers are installed and both signals keep their default
  // action.
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [] {
    char byte;
    while (read(pipeEnds[0], &byte, 1) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void QuitSignals::OnBusDisconnected() { QCoreApplication::quit(); }

QuitSignals::~QuitSignals() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  for (int& end : pipeEnds) {
    if (end >= 0) close(end);
    end = -1;
  }
}

}  // namespace ratimo
