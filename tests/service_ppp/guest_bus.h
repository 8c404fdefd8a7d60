// The guest side of the signal test: a private system bus whose service folder is the one
// `vrxsvc -regserver` wrote below RATIMO_ROOT, and a client of the service on it that records
// every event it receives.
#pragma once
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ratimo::service_ppp {

// Runs `argv` as a child with the current environment and waits for it: its exit status, or
// -1 when it could not start or was killed.
int RunAndWait(const std::vector<std::string>& argv);

// dbus-daemon with a configuration in `folder` (socket there too), ended with the object. The
// daemon gets this process's environment, which is what it hands to activated services, so
// DBUS_SYSTEM_BUS_ADDRESS is set here to the new bus first.
class PrivateBus {
 public:
  PrivateBus(const std::filesystem::path& folder, const std::filesystem::path& serviceDir);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// One event as received: its name, its integer arguments and the step of the test then.
struct ReceivedEvent {
  std::string step;
  std::string text;  // e.g. "RasNotify(1,1)"
  std::chrono::steady_clock::time_point at;
};

// A client of VRXService.Ratimo that subscribes to its events before its first call and keeps
// its connection (so the service started on demand stays) until it is destroyed.
class EventClient {
 public:
  ~EventClient();
  // Connects (retrying while the bus comes up) and subscribes; the error text or "".
  std::string Connect(const std::string& address, std::chrono::milliseconds limit);

  // Calls a member without arguments or with one boolean; the HRESULT and the first integer or
  // boolean out-value (nullopt when the call failed on the bus, with `error` saying why).
  struct Reply {
    std::optional<std::int32_t> hr;
    std::optional<std::int32_t> value;
    std::string error;
  };
  Reply Call(const char* member);
  Reply CallWithBool(const char* member, bool argument);

  // Handles bus traffic until `done` holds or `limit` has passed; false on timeout.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Handles bus traffic for `span` (to see that nothing more comes).
  void PumpFor(std::chrono::milliseconds span) { PumpUntil([] { return false; }, span); }

  // The step recorded with every event received from now on.
  void SetStep(std::string step) { step_ = std::move(step); }
  const std::vector<ReceivedEvent>& Events() const { return events_; }
  // Whether an event with this text came in `step`.
  bool Received(const std::string& step, const std::string& text) const;

 private:
  static int OnSignal(sd_bus_message* message, void* self, sd_bus_error*);
  Reply Finish(int result, sd_bus_message* reply, sd_bus_error& error);

  sd_bus* bus_ = nullptr;
  std::string step_;
  std::vector<ReceivedEvent> events_;
};

}  // namespace ratimo::service_ppp
