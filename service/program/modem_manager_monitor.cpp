/*
 * Follows dial-up calls on modems that ModemManager manages, through its D-Bus signals. Start
 * subscribes to every modem's StateChanged and to the object manager's InterfacesRemoved, then
 * counts the modems present. Each state change is mapped to a call state in calls_. When the move
 * to Disconnected reports a failed dial, the stored handler gets ModemManager's reason. Stop
 * undoes the subscriptions and clears the tracked calls, so Start can be called again.
 */
#include "service/program/modem_manager_monitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace ratimo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kRoot = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");

// MMModemState values.
constexpr int kRegistered = 8;
constexpr int kDisconnecting = 9;
constexpr int kConnecting = 10;
constexpr int kConnected = 11;

// The modems ModemManager manages now, or 0 when it does not run (it is not started for this).
int CountModems(QDBusConnection& bus) {
  if (!bus.interface() || !bus.interface()->isServiceRegistered(kService).value()) return 0;
  auto call = QDBusMessage::createMethodCall(kService, kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
  QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  const QDBusArgument objects = reply.arguments().first().value<QDBusArgument>();
  int modems = 0;
  objects.beginMap();
  while (!objects.atEnd()) {
    QDBusObjectPath path;
    QMap<QString, QVariantMap> interfaces;
    objects.beginMapEntry();
    objects >> path >> interfaces;
    objects.endMapEntry();
    // Only managed objects that carry the modem interface are counted.
    if (interfaces.contains(kModem)) ++modems;
  }
  objects.endMap();
  return modems;
}

}  // namespace

bool ModemManagerMonitor::Start(FailedDialHandler onFailedDial) {
  // Stopping first drops any earlier subscriptions, so a second Start does not connect the slots
  // twice.
  Stop();
  running_ = true;
  onFailedDial_ = std::move(onFailedDial);
  // An empty path subscribes to this signal from every modem object; the sender's path then tells
  // the modems apart in OnStateChanged.
  bus_.connect(kService, QString(), kModem, QStringLiteral("StateChanged"), this,
               SLOT(OnStateChanged(int, int, uint)));
  bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
               SLOT(OnInterfacesRemoved(QDBusObjectPath, QStringList)));
  // The subscriptions stay in place even when no modem is present now, so a modem that appears
  // later is still followed.
  return CountModems(bus_) > 0;
}

void ModemManagerMonitor::Stop() {
  if (!running_) return;
  bus_.disconnect(kService, QString(), kModem, QStringLiteral("StateChanged"), this,
                  SLOT(OnStateChanged(int, int, uint)));
  bus_.disconnect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(OnInterfacesRemoved(QDBusObjectPath, QStringList)));
  calls_.Clear();
  onFailedDial_ = nullptr;
  running_ = false;
}

void ModemManagerMonitor::OnStateChanged(int, int newState, uint reason) {
  if (!running_) return;
  // message() is the signal being delivered; its path is the modem's object path, which serves as
  // the call key.
  const std::string modem = message().path().toStdString();
  bool failedDial = false;
  if (newState == kConnecting) {
    calls_.Update(modem, CallState::Dialing);
  } else if (newState == kConnected) {
    calls_.Update(modem, CallState::Connected);
  } else if (newState == kDisconnecting) {
    calls_.Update(modem, CallState::Other);
  } else if (newState <= kRegistered) {
    // The result of moving to Disconnected decides whether the handler hears of a failed dial; the
    // call is then reset to Idle so the next dial starts fresh.
    failedDial = calls_.Update(modem, CallState::Disconnected);
    calls_.Update(modem, CallState::Idle);
  }
  if (failedDial && onFailedDial_) onFailedDial_(reason);
}

void ModemManagerMonitor::OnInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces) {
  // A removed modem's call is dropped, so the tracked calls do not keep its path.
  if (interfaces.contains(kModem)) calls_.Forget(path.path().toStdString());
}

}  // namespace ratimo
