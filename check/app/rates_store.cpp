#include "check/app/rates_store.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <cstdlib>

#include "common/iratimo.h"
#include "common/line_config_bus.h"
#include "common/ratimo_client.h"

namespace ratimo::check {
namespace {

// polkit may have the user type a password: the service gives that five minutes, and the
// answer needs a moment more.
constexpr int kAnswerMs = (5 * 60 + 10) * 1000;

std::string WithCode(const char* text, HRESULT hr) {
  char code[32];
  std::snprintf(code, sizeof code, " (Fehler 0x%08X).", static_cast<unsigned>(hr));
  return text + std::string(code);
}

// The system bus, or the one the environment names (a machine root of its own: tests, the run
// command). Named here because the wizard carries a file capability, which puts it in secure
// mode, where the bus library ignores that variable.
QDBusConnection SystemBus() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!address || !*address) return QDBusConnection::systemBus();
  return QDBusConnection::connectToBus(QString::fromLocal8Bit(address), QStringLiteral("ratimo-system-bus"));
}

HRESULT StoreThroughService(const LineConfig& config) {
  QDBusConnection bus = SystemBus();
  if (!bus.isConnected()) return RPC_S_SERVER_UNAVAILABLE;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(service_ids::kBusName), QString::fromLatin1(service_ids::kObjectPath),
      QString::fromLatin1(line_config_bus::kInterface), QString::fromLatin1(line_config_bus::kStore));
  call << static_cast<uint>(config.downstream) << static_cast<uint>(config.upstream) << config.fastPath;
  call.setInteractiveAuthorizationAllowed(true);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return FromBusError(reply.errorName());
  const QVariantList values = reply.arguments();
  if (values.size() != 1 || values.front().metaType().id() != QMetaType::Int) return RPC_S_CALL_FAILED;
  return values.front().toInt();
}

}  // namespace

std::string StoreRates(const LineConfig& config) {
  if (geteuid() == 0) {
    const auto registry = Registry::OpenDefault();
    const HRESULT hr = registry ? StoreLineConfig(*registry, config) : E_FAIL;
    return Succeeded(hr) ? std::string() : WithCode("die Einstellungen des Rechners lassen sich nicht schreiben", hr);
  }
  const HRESULT hr = StoreThroughService(config);
  if (Succeeded(hr)) return {};
  switch (hr) {
    case E_ACCESSDENIED:
      return WithCode("der Ratimo-Dienst hat es abgelehnt, diesem Benutzerkonto fehlt die Berechtigung", hr);
    case REGDB_E_CLASSNOTREG: return WithCode("der Ratimo-Dienst ist nicht installiert", hr);
    case RPC_S_SERVER_UNAVAILABLE:
    case RPC_S_CALL_FAILED: return WithCode("der Ratimo-Dienst ist nicht erreichbar", hr);
    default: return WithCode("der Ratimo-Dienst konnte sie nicht speichern", hr);
  }
}

}  // namespace ratimo::check
