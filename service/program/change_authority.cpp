/*
 * Decides in two asynchronous steps whether a call's sender may run a polkit action. First the bus
 * daemon is asked for the sender's Unix user id, and uid 0 is allowed at once. Any other user goes
 * to polkit's CheckAuthorization, with the sender's bus name as the subject. Each request goes out
 * through Send, which ties a pending-call watcher to this object and hands the reply to the next
 * step. A reply of the wrong type or signature, an error or a timeout included, counts as a
 * refusal.
 */
#include "service/program/change_authority.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace ratimo {
namespace {

// The bus daemon answers from its own tables.
constexpr int kBusDaemonMs = 25 * 1000;
// polkit answers at once unless it asks a user for a password: time to type it, but a hung
// authority must not hold the call forever.
constexpr int kQuietMs = 25 * 1000;
constexpr int kInteractiveMs = 5 * 60 * 1000;
// Sent as CheckAuthorization's flags only when the caller allowed interaction; otherwise 0 goes
// out and polkit asks no one.
constexpr uint kAllowUserInteraction = 1;

// (sa{sv}): the caller by its unique bus name, which the bus vouches for.
QDBusArgument BusNameSubject(const QString& name) {
  QDBusArgument subject;
  subject.beginStructure();
  subject << QStringLiteral("system-bus-name");
  subject.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
  subject.beginMapEntry();
  // The map's single entry, name, holds the unique bus name as a variant, which forms the a{sv}
  // part of the subject.
  subject << QStringLiteral("name") << QDBusVariant(name);
  subject.endMapEntry();
  subject.endMap();
  subject.endStructure();
  return subject;
}

QDBusArgument NoDetails() {
  QDBusArgument details;
  // An empty a{ss} for the details argument; the key and value types are still declared so the
  // signature stays right with no entries.
  details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
  details.endMap();
  return details;
}

// The first member of polkit's (bba{ss}) result: is_authorized.
bool Authorized(const QDBusMessage& reply) {
  // Error replies and timeouts arrive as other message types, so they read as not authorised.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(bba{ss})")) return false;
  const auto result = reply.arguments().front().value<QDBusArgument>();
  bool authorized = false;
  result.beginStructure();
  result >> authorized;
  return authorized;
}

}  // namespace

void ChangeAuthority::Check(const QDBusMessage& call, const QString& action, std::function<void(bool)> done) {
  auto whoIs = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
  whoIs << call.service();
  Send(whoIs, kBusDaemonMs, [this, call, action, done = std::move(done)](const QDBusMessage& reply) mutable {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("u")) return done(false);
    // Root is allowed without asking polkit.
    if (reply.arguments().front().toUInt() == 0) return done(true);
    AskPolkit(call, action, std::move(done));
  });
}

void ChangeAuthority::AskPolkit(const QDBusMessage& call, const QString& action, std::function<void(bool)> done) {
  auto ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
      QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
  const bool interactive = call.isInteractiveAuthorizationAllowed();
  // The arguments follow CheckAuthorization's order: subject, action id, details, flags, then
  // cancellation id, where the empty string sets none.
  ask << QVariant::fromValue(BusNameSubject(call.service())) << action << QVariant::fromValue(NoDetails())
      << (interactive ? kAllowUserInteraction : 0u) << QString();
  Send(ask, interactive ? kInteractiveMs : kQuietMs,
       [done = std::move(done)](const QDBusMessage& reply) { done(Authorized(reply)); });
}

void ChangeAuthority::Send(const QDBusMessage& request, int timeoutMs,
                           std::function<void(const QDBusMessage&)> onReply) {
  // The watcher is a child of this object, so destroying the authority drops pending requests and
  // their callbacks never run.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request, timeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [onReply = std::move(onReply)](QDBusPendingCallWatcher* finished) {
            // deleteLater frees the watcher only after control returns to the event loop, so
            // reading its reply on the next line still works.
            finished->deleteLater();
            onReply(finished->reply());
          });
}

}  // namespace ratimo
