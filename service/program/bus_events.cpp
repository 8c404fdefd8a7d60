/*
 * Turns each event callback into a D-Bus signal of the same name on the service's object path and
 * event interface, with the callback's integers as the signal's arguments in the same order.
 */
#include "service/program/bus_events.h"

#include <QDBusMessage>

namespace ratimo {

void BusEvents::RasNotify(std::int32_t connected, std::int32_t count) { Send("RasNotify", {connected, count}); }

void BusEvents::Shutdown() { Send("Shutdown", {}); }

void BusEvents::RasError(std::int32_t source) { Send("RasError", {source}); }

void BusEvents::ModeChanged(std::int32_t mode) { Send("ModeChanged", {mode}); }

void BusEvents::Send(const char* name, const QVariantList& arguments) {
  auto signal = QDBusMessage::createSignal(service_ids::kObjectPath, service_ids::kEventInterface, name);
  signal.setArguments(arguments);
  bus_.send(signal);
}

}  // namespace ratimo
