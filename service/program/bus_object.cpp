#include "service/program/bus_object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "common/bus_values.h"
#include "service/host/bus_interface.h"
#include "service/host/change_actions.h"

namespace ratimo {

RatimoBusObject::RatimoBusObject(RatimoFactory& factory, IdleExit* idle, QDBusConnection bus)
    : factory_(factory), idle_(idle), bus_(bus), watcher_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration),
      authority_(bus) {
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &RatimoBusObject::ClientGone);
}

QString RatimoBusObject::introspect(const QString&) const { return QString::fromStdString(IntrospectionXml()); }

bool RatimoBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  if (!message.interface().isEmpty() && message.interface() != service_ids::kInterface) return false;
  const auto* entry = FindDispEntry(RatimoDispatchTable(), message.member().toStdString());
  if (!entry) return false;
  if (message.signature().toStdString() != entry->inSignature) {
    connection.send(message.createErrorReply(
        QDBusError::InvalidArgs, QStringLiteral("%1 erwartet die Argumente \"%2\", nicht \"%3\".")
                                     .arg(message.member(), QString::fromLatin1(entry->inSignature.data(),
                                                                                entry->inSignature.size()),
                                          message.signature())));
    return true;
  }
  NoteClient(message.service());
  const std::string_view action = ChangeAction(entry->name);
  if (action.empty()) {
    Answer(message, connection, *entry);
    return true;
  }
  authority_.Check(message, QString::fromLatin1(action.data(), action.size()),
                   [this, message, connection, entry](bool allowed) {
                     if (allowed) return Answer(message, connection, *entry);
                     Reply(message, connection, *entry, E_ACCESSDENIED, {});
                   });
  return true;
}

void RatimoBusObject::Answer(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry) {
  ServiceObject* object = nullptr;
  HRESULT hr = factory_.Get(object);
  std::vector<DispValue> out;
  std::vector<DispValue> in;
  if (Succeeded(hr)) hr = FromBus(message.arguments(), entry.inSignature, in) ? entry.invoke(*object, in, out) : E_INVALIDARG;
  Reply(message, connection, entry, hr, std::move(out));
}

void RatimoBusObject::Reply(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry,
                            HRESULT hr, std::vector<DispValue> out) {
  if (out.size() != SplitSignature(entry.outSignature).size()) out = EmptyValues(entry.outSignature);
  QVariantList reply{hr};
  for (const auto& value : out) reply << ToBus(value);
  connection.send(message.createReply(reply));
}

void RatimoBusObject::NoteClient(const QString& name) {
  if (name.isEmpty() || !clients_.insert(name).second) return;
  watcher_.addWatchedService(name);
  if (idle_) idle_->ClientArrived();
  // A client that left before the watch began is never announced.
  if (!bus_.interface()->isServiceRegistered(name).value()) ClientGone(name);
}

void RatimoBusObject::ClientGone(const QString& name) {
  if (!clients_.erase(name)) return;
  watcher_.removeWatchedService(name);
  if (idle_) idle_->ClientLeft();
}

}  // namespace ratimo
