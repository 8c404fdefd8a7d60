#include "setup/core/restart.h"

#include <systemd/sd-bus.h>

namespace ratimo::setup {

int LogindRestarter::Restart() {
  sd_bus* bus = nullptr;
  int result = sd_bus_open_system(&bus);
  if (result >= 0) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Not interactive: setup runs as root and has asked the user already.
    result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Reboot", &error, nullptr, "b", 0);
    sd_bus_error_free(&error);
  }
  sd_bus_flush_close_unref(bus);
  return result < 0 ? result : 0;
}

}  // namespace ratimo::setup
