#include "service/program/running_instance.h"

#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "common/iratimo.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

// How long an instance may take for its orderly end (it writes its running records first),
// and how long a killed one may take to leave the bus.
constexpr auto kTermPatience = 10s;
constexpr auto kKillPatience = 3s;
constexpr auto kPollInterval = 50ms;

struct BusDeleter {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

// The process that owns the service's name now; nullopt when none does.
std::optional<pid_t> NameOwner(sd_bus* bus) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::optional<pid_t> owner;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", &error, &reply, "s", service_ids::kBusName) >= 0) {
    std::uint32_t pid = 0;
    if (sd_bus_message_read(reply, "u", &pid) >= 0 && pid > 0) owner = static_cast<pid_t>(pid);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return owner;
}

bool LeavesWithin(sd_bus* bus, pid_t pid, std::chrono::milliseconds patience) {
  for (const auto end = std::chrono::steady_clock::now() + patience;;) {
    if (NameOwner(bus) != pid) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool StopRunningInstance(ServiceLog& log) {
  sd_bus* opened = nullptr;
  if (sd_bus_open_system(&opened) < 0) return true;  // no bus: nothing runs on it
  const Bus bus(opened);
  const auto pid = NameOwner(bus.get());
  if (!pid || *pid == getpid()) return true;
  log.Info("Stopping the running instance " + std::to_string(*pid));
  if (kill(*pid, SIGTERM) == 0 && LeavesWithin(bus.get(), *pid, kTermPatience)) return true;
  if (kill(*pid, SIGKILL) == 0 && LeavesWithin(bus.get(), *pid, kKillPatience)) return true;
  log.Error("Could not stop service");
  return false;
}

}  // namespace ratimo
