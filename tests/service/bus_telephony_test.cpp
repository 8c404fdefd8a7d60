// Failed dials seen on a modem that ModemManager manages reach clients as RasError(1).
#include <gtest/gtest.h>

#include <chrono>

#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using namespace std::chrono_literals;
using Telephony = ServiceBusTest;

// How long error events stay quiet after any event of the service.
constexpr auto kQuietTime = 10s;

TEST_F(Telephony, ModemThatStopsDialingGivesOneRasErrorOnceTheQuietTimeHasPassed) {
  StartBus();
  ChildProcess modems({"/usr/bin/python3", FAKE_MODEM_MANAGER, address()});
  ASSERT_NE(modems.WaitForLine("ready"), "");
  ChildProcess monitor({"dbus-monitor", "--address", address(), "type='signal',interface='VRXService._IRatimoEvents'"});
  ASSERT_NE(monitor.WaitForLine("NameAcquired"), "");
  // RAS mode with the setting on: the first call starts the telephony monitor. The client
  // stays, so the server does too.
  ChildProcess client({"/usr/bin/python3", HOLD_CLIENT, address()});
  client.WriteLine("Connect");
  ASSERT_EQ(client.WaitForLine("Connect"), "Connect 0");
  ASSERT_NE(monitor.WaitForLine("member=RasNotify"), "");
  const auto notified = std::chrono::steady_clock::now();
  // The connection count just raised an event: errors stay quiet for 10 s after it. The modem
  // fails a dial (registered -> connecting -> registered) every half second until an error
  // comes; every dial before that was dropped.
  int dropped = -1;
  std::string error;
  for (int dials = 0; dials < 60 && error.empty(); ++dials) {
    modems.WriteLine("8 10 8");
    ASSERT_NE(modems.WaitForLine("sent"), "");
    error = monitor.WaitForLine("member=", 500ms);
    if (!error.empty()) dropped = dials;
  }
  const auto reported = std::chrono::steady_clock::now();
  ASSERT_NE(error.find("member=RasError"), std::string::npos) << error;
  EXPECT_NE(monitor.WaitForLine("int32 1"), "");
  EXPECT_GE(reported - notified, kQuietTime * 9 / 10);
  EXPECT_GE(dropped, 1);
  RecordProperty("dials_dropped_in_quiet_time", dropped);
}

}  // namespace
}  // namespace ratimo::test
