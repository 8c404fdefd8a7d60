#include "service/program/bus_object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

#include "service/host/bus_interface.h"

namespace ratimo {
namespace {

std::vector<DispValue> FromBus(const QVariantList& arguments, std::string_view signature) {
  std::vector<DispValue> values;
  const auto types = SplitSignature(signature);
  for (std::size_t i = 0; i < types.size(); ++i) {
    const QVariant& argument = arguments.at(static_cast<qsizetype>(i));
    if (types[i] == "i") values.emplace_back(std::int32_t{argument.toInt()});
    else if (types[i] == "u") values.emplace_back(std::uint32_t{argument.toUInt()});
    else if (types[i] == "b") values.emplace_back(argument.toBool());
    else values.emplace_back(argument.toString().toStdString());
  }
  return values;
}

QVariant ToBus(const DispValue& value) {
  struct {
    QVariant operator()(std::int32_t v) const { return v; }
    QVariant operator()(std::uint32_t v) const { return v; }
    QVariant operator()(bool v) const { return v; }
    QVariant operator()(const std::string& v) const { return QString::fromStdString(v); }
    QVariant operator()(const std::vector<std::string>& v) const {
      QStringList list;
      for (const auto& s : v) list << QString::fromStdString(s);
      return list;
    }
    QVariant operator()(const std::vector<std::int32_t>& v) const {
      return QVariant::fromValue(QList<int>(v.begin(), v.end()));
    }
  } convert;
  return std::visit(convert, value);
}

}  // namespace

RatimoBusObject::RatimoBusObject(RatimoFactory& factory, IdleExit* idle, QDBusConnection bus)
    : factory_(factory), idle_(idle), bus_(bus), watcher_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration) {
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
  ServiceObject* object = nullptr;
  HRESULT hr = factory_.Get(object);
  std::vector<DispValue> out;
  if (Succeeded(hr)) hr = entry->invoke(*object, FromBus(message.arguments(), entry->inSignature), out);
  if (out.size() != SplitSignature(entry->outSignature).size()) out = EmptyValues(entry->outSignature);
  QVariantList reply{hr};
  for (const auto& value : out) reply << ToBus(value);
  connection.send(message.createReply(reply));
  return true;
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
