/*
 * Runs child processes and a throwaway D-Bus system bus, and talks to the service on that bus
 * through sd-bus. PrivateBus writes a dbus-daemon configuration that allows everything, points
 * DBUS_SYSTEM_BUS_ADDRESS at its socket and starts the daemon in the foreground; the destructor
 * stops it again. EventClient must call Connect first, which also subscribes to the event signals.
 * It then makes method calls whose HRESULT and first value Finish decodes. The signal callback
 * runs only when sd_bus_process runs inside PumpUntil, and each recorded event carries the step
 * that was current at that moment.
 */
#include "tests/service_ppp/guest_bus.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <thread>

// Declared so that children receive this process's current environment, including variables set
// with setenv.
extern char** environ;

namespace ratimo::service_ppp {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kBusName = "VRXService.Ratimo";
constexpr const char* kObjectPath = "/VRXService/Ratimo";
constexpr const char* kInterface = "VRXService.IRatimo";
constexpr const char* kEventMatch = "type='signal',interface='VRXService._IRatimoEvents'";

pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  // posix_spawn wants non-const char pointers; the strings in `argv` outlive the call.
  for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = -1;
  // The first element must be a full path, because posix_spawn does not search PATH.
  if (posix_spawn(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

int RunAndWait(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  int status = 0;
  // Gives -1 when the spawn or the wait fails, and also when the child did not exit normally, for
  // example when a signal killed it.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

PrivateBus::PrivateBus(const std::filesystem::path& folder, const std::filesystem::path& serviceDir) {
  std::filesystem::create_directories(folder);
  address_ = "unix:path=" + (folder / "socket").string();
  const auto config = folder / "bus.conf";
  // The listen address, the activation folder and an allow-everything policy are all that the test
  // needs.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>system</type>\n"
                           "  <listen>" << address_ << "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <servicedir>" << serviceDir.string() << "</servicedir>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow user=\"*\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "    <allow send_destination=\"*\"/>\n"
                           "    <allow receive_sender=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
  // Set before the daemon starts so that it inherits the address.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  // --nofork keeps `pid_` as the daemon's own process, so the destructor signals the right one.
  pid_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
}

PrivateBus::~PrivateBus() {
  // `pid_` stays -1 when the spawn failed.
  if (pid_ <= 0) return;
  // The service started on demand ends by itself when its bus goes away.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

EventClient::~EventClient() { sd_bus_flush_close_unref(bus_); }

std::string EventClient::Connect(const std::string& address, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int result = 0;
  for (;;) {
    // Each attempt starts from a new bus object, dropping the one from the failed try.
    sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
    if ((result = sd_bus_new(&bus_)) < 0) break;
    sd_bus_set_address(bus_, address.c_str());
    // Marks the connection as a bus client, so starting it registers with the daemon.
    sd_bus_set_bus_client(bus_, 1);
    if ((result = sd_bus_start(bus_)) >= 0) break;
    // After the deadline the last error in `result` is the one reported.
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(50ms);  // the daemon has not made its socket yet
  }
  if (result < 0) return "cannot connect to " + address + ": " + std::string(strerror(-result));
  // Passes `this` as userdata, so the client must stay in place while the bus is open; the
  // destructor closes the bus.
  result = sd_bus_add_match(bus_, nullptr, kEventMatch, &EventClient::OnSignal, this);
  return result < 0 ? "cannot subscribe: " + std::string(strerror(-result)) : "";
}

int EventClient::OnSignal(sd_bus_message* message, void* self, sd_bus_error*) {
  auto& client = *static_cast<EventClient*>(self);
  // Builds the member name with its integer arguments, e.g. "RasNotify(1,1)".
  std::string text = std::string(sd_bus_message_get_member(message)) + "(";
  const std::string signature = sd_bus_message_get_signature(message, 1);
  for (std::size_t i = 0; i < signature.size(); ++i) {
    std::int32_t value = 0;
    // At the first argument that is not an int32, "?" is appended without a comma and reading
    // stops; signature "is" with 5 gives "Name(5?)".
    if (signature[i] != 'i' || sd_bus_message_read_basic(message, 'i', &value) < 0) {
      text += "?";
      break;
    }
    text += (i ? "," : "") + std::to_string(value);
  }
  // The step is the one current when the signal is processed, which may come after it was sent.
  client.events_.push_back({client.step_, text + ")", Clock::now()});
  return 0;
}

EventClient::Reply EventClient::Call(const char* member) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // An empty signature sends no arguments.
  const int result = sd_bus_call_method(bus_, kBusName, kObjectPath, kInterface, member, &error, &reply, "");
  return Finish(result, reply, error);
}

EventClient::Reply EventClient::CallWithBool(const char* member, bool argument) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result =
      sd_bus_call_method(bus_, kBusName, kObjectPath, kInterface, member, &error, &reply, "b", argument ? 1 : 0);
  return Finish(result, reply, error);
}

EventClient::Reply EventClient::Finish(int result, sd_bus_message* reply, sd_bus_error& error) {
  Reply out;
  if (result < 0) {
    // Prefers the bus error's message and falls back to the errno text.
    out.error = error.message ? error.message : strerror(-result);
  } else {
    std::int32_t hr = 0;
    // The reply's first argument is the HRESULT.
    if (sd_bus_message_read_basic(reply, 'i', &hr) > 0) out.hr = hr;
    char type = 0;
    const char* contents = nullptr;
    // Only a following int32 or boolean becomes `value`; any other type leaves it empty.
    if (sd_bus_message_peek_type(reply, &type, &contents) > 0 && (type == 'i' || type == 'b')) {
      std::int32_t value = 0;  // a D-Bus boolean is read as a 32-bit int
      if (sd_bus_message_read_basic(reply, type, &value) > 0) out.value = value;
    }
  }
  // The reply and the error are released on both the success and the failure path.
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return out;
}

bool EventClient::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Drains every queued message before `done` is checked.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    if (done()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Waits at most 100 ms so that `done` is checked again even without traffic; sd_bus_wait takes
    // microseconds.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(std::min<Clock::duration>(deadline - now, 100ms));
    sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count()));
  }
}

// Linear search over every event recorded so far.
bool EventClient::Received(const std::string& step, const std::string& text) const {
  for (const auto& event : events_)
    if (event.step == step && event.text == text) return true;
  return false;
}

}  // namespace ratimo::service_ppp
