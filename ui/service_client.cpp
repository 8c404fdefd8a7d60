/*
 * Sends a method call on the system bus to a fixed service, path and interface and blocks for the
 * answer. The service's first reply value is taken as the HRESULT; the remaining values are the
 * out-values. A missing connection, a bus error or a first value that is not an int all become RPC
 * failure codes. ReadInt builds on Call for members that return one number.
 */
#include "ui/service_client.h"

#include <QDBusMessage>

namespace ratimo::ui {
namespace {

const QString kService = QStringLiteral("VRXService.Ratimo");
const QString kPath = QStringLiteral("/VRXService/Ratimo");
const QString kInterface = QStringLiteral("VRXService.IRatimo");

// A bus error as the failure a client of an unreachable server sees.
HRESULT FromBusError(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  // No reply or a dropped connection count as a failed call; any other bus error, such as an
  // unknown service, counts as an unavailable server.
  if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
    return RPC_S_CALL_FAILED;
  return RPC_S_SERVER_UNAVAILABLE;
}

}  // namespace

ServiceClient::ServiceClient() : bus_(QDBusConnection::systemBus()) {}

ServiceReply ServiceClient::Call(const QString& member, const QVariantList& arguments) {
  if (!bus_.isConnected()) return {RPC_S_SERVER_UNAVAILABLE, {}};
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, member);
  call.setArguments(arguments);
  const QDBusMessage reply = bus_.call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) return {FromBusError(reply), {}};
  QVariantList values = reply.arguments();
  if (values.isEmpty() || !values.front().canConvert<int>()) return {RPC_S_CALL_FAILED, {}};
  const HRESULT hr = values.takeFirst().toInt();
  return {hr, values};
}

bool ServiceClient::ReadInt(const QString& member, std::int32_t& value, HRESULT& hr) {
  ServiceReply reply = Call(member);
  hr = reply.hr;
  // A success reply with no out-value also returns false, with `hr` holding that success code.
  if (Failed(hr) || reply.values.isEmpty()) return false;
  value = reply.values.front().toInt();
  return true;
}

}  // namespace ratimo::ui
