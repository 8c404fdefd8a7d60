// Failed dials seen on a modem that ModemManager manages reach clients as RasError(1).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using namespace std::chrono_literals;
using Telephony = ServiceBusTest;

TEST_F(Telephony, ModemThatStopsDialingGivesOneRasError) {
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
  // The connection count just raised an event: errors stay quiet for 10 s after it.
  std::this_thread::sleep_for(10500ms);
  // Registered -> connecting -> registered: a dial that never connected.
  modems.WriteLine("8 10 8");
  ASSERT_NE(modems.WaitForLine("sent"), "");
  EXPECT_NE(monitor.WaitForLine("member=RasError"), "");
  EXPECT_NE(monitor.WaitForLine("int32 1"), "");
}

}  // namespace
}  // namespace ratimo::test
