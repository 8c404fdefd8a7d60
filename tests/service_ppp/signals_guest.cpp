// The program the signal test runs inside the rig's client guest, where the kernel has PPP.
// It registers the real engine library and the service below RATIMO_ROOT, starts a private
// system bus that activates vrxsvc on the first call, subscribes to the service's events and
// then dials with pppd: three dials with a wrong password (telephony monitor off, on, and once
// more within the quiet time), then one that connects and is hung up. It judges nothing: the
// replies and every event it received, tagged with the step it came in, go to result.txt in
// its working folder (the guest's writable folder), which the test reads.
//
// Usage: service_ppp_guest LINKNAME USER WRONG_PASSWORD
// RATIMO_ROOT is set to <working folder>/root.
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>

#include "common/hresult.h"
#include "tests/dialup/facts.h"
#include "tests/dialup/guest_link.h"
#include "tests/service_ppp/guest_bus.h"

namespace ratimo::service_ppp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using dialup::EndedChild;
using dialup::StartPppd;

// Error events are held back this long after the last event of the service (the service
// waits for more than this; the guest adds a margin on top).
constexpr auto kQuietTime = 10000ms;
constexpr auto kQuietMargin = 500ms;

struct Arguments {
  std::string linkname, user, wrongPassword;
};

std::int64_t Ms(Clock::duration span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

class Guest {
 public:
  Guest(Arguments args, dialup::FactWriter& facts, std::filesystem::path root)
      : args_(std::move(args)), facts_(facts), root_(std::move(root)) {}

  // False when a step could not be done at all; `error` in the facts says which. The events
  // that came are written either way.
  bool Run() {
    const bool done = Register() && Activate() && WaitQuietTime() && FailedDials() && DialAndHangUp();
    PutEvents();
    if (done) facts_.Put("done", 1);
    return done;
  }

 private:
  bool Fail(const std::string& why) {
    facts_.Put("error", why);
    return false;
  }

  // The engine library as setup registers it, then `vrxsvc -regserver`: the registry entries
  // and the bus service file below RATIMO_ROOT.
  bool Register() {
    void* engine = dlopen(VRX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!engine) return Fail(std::string("dlopen: ") + dlerror());
    const auto registerEngine = reinterpret_cast<HRESULT (*)()>(dlsym(engine, "DllRegisterServer"));
    const HRESULT registered = registerEngine ? registerEngine() : E_FAIL;
    dlclose(engine);
    if (registered != S_OK) return Fail("DllRegisterServer failed");
    const int status = RunAndWait({VRXSVC_BINARY, "-regserver"});
    facts_.Put("regserver_status", status);
    return status == 0 || Fail("vrxsvc -regserver failed");
  }

  // Subscribes first, then the first call starts the service; its dial-up monitor reports the
  // current count once at start.
  bool Activate() {
    bus_.emplace(std::filesystem::path("/run/bus"), root_ / "usr/share/dbus-1/system-services");
    if (!bus_->Started()) return Fail("cannot start dbus-daemon");
    if (auto error = client_.Connect(bus_->Address(), 10s); !error.empty()) return Fail(error);
    client_.SetStep("activation");
    const auto connect = client_.Call("Connect");
    if (!connect.hr) return Fail("Connect: " + connect.error);
    facts_.Put("activation_hr", *connect.hr);
    facts_.Put("mode", client_.Call("get_mode").value.value_or(-1));
    facts_.Put("tapi_monitor", client_.Call("get_TapiMonitor").value.value_or(-1));
    client_.PumpUntil([&] { return !client_.Events().empty(); }, 5s);
    return true;
  }

  // No error event may come within the quiet time after the last event: the dials below start
  // once it has passed since the start report (or since now, when none came).
  bool WaitQuietTime() {
    const auto& events = client_.Events();
    const auto last = events.empty() ? Clock::now() : events.back().at;
    client_.PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(last + kQuietTime + kQuietMargin - Clock::now()));
    return true;
  }

  bool FailedDials() {
    client_.SetStep("monitor_off");
    facts_.Put("monitor_off_hr", client_.CallWithBool("put_TapiMonitor", false).hr.value_or(-1));
    if (!FailedDial("monitor_off")) return false;
    client_.PumpFor(1s);

    client_.SetStep("monitor_on");
    facts_.Put("monitor_on_hr", client_.CallWithBool("put_TapiMonitor", true).hr.value_or(-1));
    if (!FailedDial("monitor_on")) return false;
    client_.PumpUntil([&] { return client_.Received("monitor_on", "RasError(0)"); }, 5s);

    // The next failed dial; its link is gone by the time its pppd ended. The test compares
    // that end with the error event's arrival to know which side of the quiet time it fell on.
    client_.SetStep("throttled");
    if (!FailedDial("throttled")) return false;
    const auto ended = Clock::now();
    for (const auto& event : client_.Events())
      if (event.step == "monitor_on" && event.text == "RasError(0)")
        facts_.Put("throttled_end_after_error_ms", Ms(ended - event.at));
    client_.PumpFor(1s);
    return true;
  }

  bool FailedDial(const std::string& step) {
    const pid_t pppd = StartPppd({"call", "rig", "user", args_.user, "password", args_.wrongPassword,
                                  "linkname", args_.linkname, "nodetach"});
    if (pppd < 0) return Fail("cannot start pppd");
    std::optional<int> status;
    if (!client_.PumpUntil([&] { return (status = EndedChild(pppd)).has_value(); }, 30s)) {
      kill(pppd, SIGTERM);
      return Fail("pppd with the wrong password did not end (" + step + ")");
    }
    facts_.Put(step + "_pppd_status", *status);
    return true;
  }

  bool DialAndHangUp() {
    client_.SetStep("dial");
    dialup::PppDial dial = dialup::DialUntilUp(
        args_.user, args_.linkname, {},
        [this](const std::function<bool()>& done, std::chrono::milliseconds limit) {
          return client_.PumpUntil(done, limit);
        },
        30s);
    if (dial.pppd < 0) return Fail("cannot start pppd");
    const pid_t pppd = dial.pppd;
    std::optional<int>& status = dial.status;
    const std::string ifname = dial.ifname;
    if (status || ifname.empty()) {
      if (!status) kill(pppd, SIGTERM);
      return Fail("the link did not come up");
    }
    facts_.Put("link_interface", ifname);
    client_.PumpUntil([&] { return client_.Received("dial", "RasNotify(1,1)"); }, 5s);
    facts_.Put("connected_count", SettledCount(1));

    client_.SetStep("hangup");
    kill(pppd, SIGTERM);
    client_.PumpUntil(
        [&] {
          if (!status) status = EndedChild(pppd);
          return status && client_.Received("hangup", "RasNotify(0,0)");
        },
        10s);
    if (!status) return Fail("pppd did not end on SIGTERM");
    facts_.Put("pppd_status", *status);
    facts_.Put("count_after_hangup", SettledCount(0));
    return true;
  }

  // The service's connection count, asked until it is `expected` (for at most 2 s): the
  // dial-up monitor's worker stores it only after it has posted the event, so a client that
  // asks right after the event can still get the old number.
  std::int64_t SettledCount(std::int32_t expected) {
    std::int32_t count = -1;
    client_.PumpUntil([&] { return (count = client_.Call("get_nRasConnected").value.value_or(-1)) == expected; }, 2s);
    return count;
  }

  void PutEvents() {
    std::string text;
    for (const auto& event : client_.Events()) text += (text.empty() ? "" : " ") + event.step + ":" + event.text;
    facts_.Put("events", text);
  }

  Arguments args_;
  dialup::FactWriter& facts_;
  std::filesystem::path root_;
  std::optional<PrivateBus> bus_;
  EventClient client_;
};

}  // namespace
}  // namespace ratimo::service_ppp

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LINKNAME USER WRONG_PASSWORD\n", argv[0]);
    return 2;
  }
  const auto here = std::filesystem::current_path();
  setenv("RATIMO_ROOT", (here / "root").c_str(), 1);
  ratimo::dialup::FactWriter facts(here / "result.txt");
  if (!facts.Ok()) return 2;
  ratimo::service_ppp::Guest guest({argv[1], argv[2], argv[3]}, facts, here / "root");
  return guest.Run() ? 0 : 1;
}
