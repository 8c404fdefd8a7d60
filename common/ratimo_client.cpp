#include "common/ratimo_client.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include "common/bus_values.h"
#include "common/iratimo.h"

namespace ratimo {
namespace {

// "ratimo.bus": the round trip of each call, for measuring it.
Q_LOGGING_CATEGORY(busLog, "ratimo.bus", QtWarningMsg)

const QString kService = QString::fromLatin1(service_ids::kBusName);
const QString kPath = QString::fromLatin1(service_ids::kObjectPath);
const QString kInterface = QString::fromLatin1(service_ids::kInterface);
const QString kEvents = QString::fromLatin1(service_ids::kEventInterface);

}  // namespace

HRESULT FromBusError(const QString& name) {
  // No activatable name: the service is not installed.
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) return REGDB_E_CLASSNOTREG;
  if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
      name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
    return RPC_S_CALL_FAILED;
  return RPC_S_SERVER_UNAVAILABLE;
}

RatimoClient::RatimoClient(QDBusConnection bus, Events events, QObject* parent)
    : QObject(parent), bus_(bus), events_(std::move(events)),
      watcher_(kService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
  // Match rules on the bus: they hold across restarts of the service.
  bus_.connect(kService, kPath, kEvents, QStringLiteral("RasNotify"), this, SLOT(OnRasNotify(int, int)));
  bus_.connect(kService, kPath, kEvents, QStringLiteral("RasError"), this, SLOT(OnRasError(int)));
  bus_.connect(kService, kPath, kEvents, QStringLiteral("ModeChanged"), this, SLOT(OnModeChanged(int)));
  connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) {
            if (events_.owner) events_.owner(!newOwner.isEmpty());
          });
}

void RatimoClient::Answer(Done done, Reply reply) {
  // Never inside Call: the caller's state may not be ready for the answer yet.
  QTimer::singleShot(0, this, [done = std::move(done), reply = std::move(reply)] { done(reply); });
}

void RatimoClient::Call(std::string_view member, std::vector<DispValue> in, Done done) {
  const auto* entry = FindDispEntry(RatimoDispatchTable(), member);
  if (!entry) return Answer(std::move(done), {E_INVALIDARG, {}});
  if (!bus_.isConnected()) return Answer(std::move(done), {RPC_S_SERVER_UNAVAILABLE, {}});
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QString::fromLatin1(member.data(), member.size()));
  QVariantList arguments;
  for (const auto& value : in) arguments << ToBus(value);
  call.setArguments(arguments);
  // A change the machine's authority guards may then ask the user for a password, where the
  // desktop runs an agent; without one the change is refused as before.
  call.setInteractiveAuthorizationAllowed(true);
  QElapsedTimer sent;
  sent.start();
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [entry, sent, done = std::move(done)](QDBusPendingCallWatcher* finished) {
            qCDebug(busLog).noquote() << QString::fromLatin1(entry->name.data(), entry->name.size())
                                      << sent.nsecsElapsed() / 1000 << "us";
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) return done({FromBusError(reply.errorName()), {}});
            QVariantList values = reply.arguments();
            if (values.isEmpty() || values.front().metaType().id() != QMetaType::Int) return done({RPC_S_CALL_FAILED, {}});
            const HRESULT hr = values.takeFirst().toInt();
            Reply result{hr, {}};
            // A reply of another shape than the table's is a broken call, not an answer.
            if (!FromBus(values, entry->outSignature, result.values)) return done({RPC_S_CALL_FAILED, {}});
            done(std::move(result));
          });
}

void RatimoClient::OnRasNotify(int connected, int count) {
  if (events_.rasNotify) events_.rasNotify(connected, count);
}

void RatimoClient::OnRasError(int source) {
  if (events_.rasError) events_.rasError(source);
}

void RatimoClient::OnModeChanged(int mode) {
  if (events_.modeChanged) events_.modeChanged(mode);
}

}  // namespace ratimo
