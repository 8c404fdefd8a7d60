// Suspend and shutdown announced by logind: the service holds a delay lock while it runs, lets it
// go once the engine has done what the announcement asks, and takes it again when the machine
// stays up.
#include <gtest/gtest.h>

#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using Logind = ServiceBusTest;

TEST_F(Logind, SleepPausesTheLanMeasurementAndEveryAnnouncementReleasesTheDelayLock) {
  StartBus();
  ChildProcess logind({"/usr/bin/python3", FAKE_LOGIND, address()});
  ASSERT_NE(logind.WaitForLine("ready"), "");
  ChildProcess client({"/usr/bin/python3", HOLD_CLIENT, address()});
  client.WriteLine("Connect");
  ASSERT_EQ(client.WaitForLine("Connect"), "Connect 0");
  EXPECT_EQ(logind.WaitForLine("inhibit"), "inhibit shutdown:sleep VRXService delay");
  ASSERT_EQ(Call({"SetMode", "is", "2", "eth0"}).out, "i 0\n");
  EXPECT_EQ(Call({"get_IsRunning"}).out, "ib 0 true\n");

  logind.WriteLine("sleep");
  ASSERT_NE(logind.WaitForLine("released"), "");
  EXPECT_EQ(Call({"get_IsRunning"}).out, "ib 0 false\n");
  // The setting is the user's and survives the pause.
  EXPECT_EQ(Call({"get_mode"}).out, "ii 0 2\n");

  logind.WriteLine("wake");
  ASSERT_NE(logind.WaitForLine("inhibit"), "");
  EXPECT_EQ(Call({"get_IsRunning"}).out, "ib 0 true\n");

  logind.WriteLine("shutdown");
  ASSERT_NE(logind.WaitForLine("released"), "");
  logind.WriteLine("cancel");
  EXPECT_NE(logind.WaitForLine("inhibit"), "");
}

}  // namespace
}  // namespace ratimo::test
