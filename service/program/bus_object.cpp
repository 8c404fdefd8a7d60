/*
 * Serves the service's D-Bus object by hand. Each incoming method call is matched either to the
 * line-configuration store method or to a dispatch-table entry, its signature is checked, and its
 * sender is recorded as a client. The call is then answered once the change check allows it.
 * Regular replies lead with an HRESULT, followed by the out-values. The client set, kept in step
 * with a bus watcher, drives the idle-exit counter so an on-demand server knows when nobody is
 * left.
 */
#include "service/program/bus_object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "common/bus_values.h"
#include "common/line_config_bus.h"
#include "service/host/bus_interface.h"
#include "service/host/change_actions.h"
#include "service/line_config/line_config_store.h"

namespace ratimo {

RatimoBusObject::RatimoBusObject(RatimoFactory& factory, IdleExit* idle, QDBusConnection bus, Registry& registry)
    : factory_(factory), idle_(idle), bus_(bus), registry_(registry),
      watcher_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration), authority_(bus) {
  // The watcher starts with no names; NoteClient adds each caller, so only names that have called
  // here are ever reported.
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &RatimoBusObject::ClientGone);
}

QString RatimoBusObject::introspect(const QString&) const { return QString::fromStdString(IntrospectionXml()); }

bool RatimoBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  if (message.member() == QLatin1String(line_config_bus::kStore) &&
      (message.interface().isEmpty() || message.interface() == QLatin1String(line_config_bus::kInterface))) {
    StoreLineConfigFor(message, connection);
    return true;
  }
  if (!message.interface().isEmpty() && message.interface() != service_ids::kInterface) return false;
  const auto* entry = FindDispEntry(RatimoDispatchTable(), message.member().toStdString());
  if (!entry) return false;
  // A mismatch has already been answered with an InvalidArgs error, so the message counts as
  // handled and the sender is not recorded as a client.
  if (!ArgumentsFit(message, connection, entry->inSignature)) return true;
  NoteClient(message.service());
  // The lambda copies the message and the connection because the check may answer later from the
  // event loop, after handleMessage has returned.
  WhenAllowed(message, entry->name, [this, message, connection, entry](bool allowed) {
    if (allowed) return Answer(message, connection, *entry);
    Reply(message, connection, *entry, E_ACCESSDENIED, {});
  });
  return true;
}

bool RatimoBusObject::ArgumentsFit(const QDBusMessage& message, const QDBusConnection& connection,
                                   std::string_view signature) {
  if (message.signature().toStdString() == signature) return true;
  connection.send(message.createErrorReply(
      QDBusError::InvalidArgs, QStringLiteral("%1 erwartet die Argumente \"%2\", nicht \"%3\".")
                                   .arg(message.member(), QString::fromLatin1(signature.data(), signature.size()),
                                        message.signature())));
  return false;
}

void RatimoBusObject::WhenAllowed(const QDBusMessage& message, std::string_view member,
                                  std::function<void(bool)> answer) {
  const std::string_view action = ChangeAction(member);
  // Members with no change action need no check and are answered at once, before handleMessage
  // returns.
  if (action.empty()) return answer(true);
  authority_.Check(message, QString::fromLatin1(action.data(), action.size()), std::move(answer));
}

void RatimoBusObject::StoreLineConfigFor(const QDBusMessage& message, const QDBusConnection& connection) {
  if (!ArgumentsFit(message, connection, line_config_bus::kStoreSignature)) return;
  NoteClient(message.service());
  const QVariantList in = message.arguments();
  // The three indexes rely on ArgumentsFit having matched the store signature just above.
  const LineConfig config{in[0].toUInt(), in[1].toUInt(), in[2].toBool()};
  WhenAllowed(message, line_config_bus::kStore, [this, message, connection, config](bool allowed) {
    const HRESULT hr = allowed ? StoreLineConfig(registry_, config) : E_ACCESSDENIED;
    connection.send(message.createReply(QVariantList{hr}));
  });
}

void RatimoBusObject::Answer(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry) {
  ServiceObject* object = nullptr;
  HRESULT hr = factory_.Get(object);
  std::vector<DispValue> out;
  std::vector<DispValue> in;
  // A factory failure skips the invocation and becomes the reply's HRESULT; arguments that do not
  // convert give E_INVALIDARG.
  if (Succeeded(hr)) hr = FromBus(message.arguments(), entry.inSignature, in) ? entry.invoke(*object, in, out) : E_INVALIDARG;
  Reply(message, connection, entry, hr, std::move(out));
}

void RatimoBusObject::Reply(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry,
                            HRESULT hr, std::vector<DispValue> out) {
  // When the invocation failed or filled the wrong number of values, empty values of the out
  // signature take their place, so the reply still has the shape the introspection announces.
  if (out.size() != SplitSignature(entry.outSignature).size()) out = EmptyValues(entry.outSignature);
  QVariantList reply{hr};
  for (const auto& value : out) reply << ToBus(value);
  connection.send(message.createReply(reply));
}

void RatimoBusObject::NoteClient(const QString& name) {
  // Repeat callers stop here, so the watcher and the idle counter see each name only once.
  if (name.isEmpty() || !clients_.insert(name).second) return;
  watcher_.addWatchedService(name);
  if (idle_) idle_->ClientArrived();
  // A client that left before the watch began is never announced.
  if (!bus_.interface()->isServiceRegistered(name).value()) ClientGone(name);
}

void RatimoBusObject::ClientGone(const QString& name) {
  // Only names still in the set count, so a departure reported twice, by the watcher and by
  // NoteClient's own check, lowers the idle counter once.
  if (!clients_.erase(name)) return;
  watcher_.removeWatchedService(name);
  if (idle_) idle_->ClientLeft();
}

}  // namespace ratimo
