// The user interface's end of the service connection: calls on the bus, with the HRESULT the
// service answered or the one that stands for a service that cannot be reached.
#pragma once
#include <QDBusConnection>
#include <QVariantList>

#include "common/hresult.h"

namespace ratimo::ui {

struct ServiceReply {
  HRESULT hr = S_OK;
  QVariantList values;  // the out-values after the HRESULT
};

class ServiceClient {
 public:
  // The system bus; with RATIMO_ROOT set, the bus named by DBUS_SYSTEM_BUS_ADDRESS.
  ServiceClient();
  ServiceReply Call(const QString& member, const QVariantList& arguments = {});
  // Reads one 32-bit value; false when the call failed (hr then says why).
  bool ReadInt(const QString& member, std::int32_t& value, HRESULT& hr);

 private:
  QDBusConnection bus_;
};

}  // namespace ratimo::ui
