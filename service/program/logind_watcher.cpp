/*
 * Listens for logind's shutdown and sleep announcements and holds a delay inhibitor lock, so the
 * handlers get time to run before the machine goes down. The lock is a file descriptor. It is
 * taken at construction, released right after each handler runs on the way down, and taken again
 * when a sleep ends or a shutdown is cancelled. When logind is not on the bus, no lock is taken.
 */
#include "service/program/logind_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include "common/iratimo.h"

namespace ratimo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

LogindWatcher::LogindWatcher(QDBusConnection bus, std::function<void()> onShutdown,
                             std::function<void(bool)> onSleep)
    : bus_(std::move(bus)), onShutdown_(std::move(onShutdown)), onSleep_(std::move(onSleep)) {
  bus_.connect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
               SLOT(OnPrepareForShutdown(bool)));
  bus_.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
  TakeDelayLock();
}

LogindWatcher::~LogindWatcher() { ReleaseDelayLock(); }

void LogindWatcher::TakeDelayLock() {
  // Never holds two locks at once, and makes no blocking call when logind is absent.
  if (lock_ >= 0 || !bus_.interface() || !bus_.interface()->isServiceRegistered(kService).value()) return;
  auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
  call << QStringLiteral("shutdown:sleep") << QString::fromLatin1(service_ids::kServiceName)
       << QStringLiteral("Volumenprotokoll sichern") << QStringLiteral("delay");
  QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const auto fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
  // The reply's descriptor object owns its descriptor and closes it, so a close-on-exec duplicate
  // numbered 3 or higher is kept instead.
  if (fd.isValid()) lock_ = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
}

void LogindWatcher::ReleaseDelayLock() {
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

void LogindWatcher::OnPrepareForShutdown(bool start) {
  if (!start) {
    TakeDelayLock();
    return;
  }
  onShutdown_();
  // Releasing only after the handler lets logind go on once the records are written.
  ReleaseDelayLock();
}

void LogindWatcher::OnPrepareForSleep(bool start) {
  // Runs for both edges: true before suspend, false after resume.
  onSleep_(start);
  if (start)
    ReleaseDelayLock();
  else
    TakeDelayLock();
}

}  // namespace ratimo
