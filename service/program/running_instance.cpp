#include "service/program/running_instance.h"

#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <chrono>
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

constexpr const char* kConnectionName = "vrxsvc-running-instance";

// A connection of its own, closed again on leaving.
struct Bus {
  Bus() : connection(QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnectionName)) {}
  ~Bus() { QDBusConnection::disconnectFromBus(kConnectionName); }
  QDBusConnection connection;
};

// The process that owns the service's name now; nullopt when none does.
std::optional<pid_t> NameOwner(const QDBusConnection& bus) {
  const QDBusReply<uint> pid = bus.interface()->servicePid(QString::fromLatin1(service_ids::kBusName));
  if (!pid.isValid() || pid.value() == 0) return std::nullopt;
  return static_cast<pid_t>(pid.value());
}

bool LeavesWithin(const QDBusConnection& bus, pid_t pid, std::chrono::milliseconds patience) {
  for (const auto end = std::chrono::steady_clock::now() + patience;;) {
    if (NameOwner(bus) != pid) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool StopRunningInstance(ServiceLog& log) {
  const Bus bus;
  if (!bus.connection.isConnected()) return true;  // no bus: nothing runs on it
  const auto pid = NameOwner(bus.connection);
  if (!pid || *pid == getpid()) return true;
  log.Info("Stopping the running instance " + std::to_string(*pid));
  if (kill(*pid, SIGTERM) == 0 && LeavesWithin(bus.connection, *pid, kTermPatience)) return true;
  if (kill(*pid, SIGKILL) == 0 && LeavesWithin(bus.connection, *pid, kKillPatience)) return true;
  log.Error("Could not stop service");
  return false;
}

}  // namespace ratimo
