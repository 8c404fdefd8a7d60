// The service's events as signals on VRXService._IRatimoEvents.
#pragma once
#include <QDBusConnection>

#include "common/iratimo.h"

namespace ratimo {

// Implements the event interface only by emitting signals; it keeps nothing but a connection, so
// no state links one event to the next.
class BusEvents final : public IRatimoEvents {
 public:
  explicit BusEvents(QDBusConnection bus) : bus_(std::move(bus)) {}
  void RasNotify(std::int32_t connected, std::int32_t count) override;
  void Shutdown() override;
  void RasError(std::int32_t source) override;
  void ModeChanged(std::int32_t mode) override;

 private:
  void Send(const char* name, const QVariantList& arguments);
  // Every signal goes out over this connection.
  QDBusConnection bus_;
};

}  // namespace ratimo
