// The service with the real engine library, registered the way setup registers it.
#include <gtest/gtest.h>

#include "tests/service/bus_fixture.h"

namespace ratimo::test {
namespace {

using RealEngine = ServiceBusTest;

TEST_F(RealEngine, ServiceCreatesTheRegisteredEngineAndForwardsToIt) {
  StartBus("-regserver", REAL_ENGINE_LIBRARY);
  // No dial-up connection on this machine: nothing measured, but every call reaches the engine.
  EXPECT_EQ(Call({"get_RxBitrate"}).out, "ii 0 0\n");
  EXPECT_EQ(Call({"get_nRasConnected"}).out, "ii 0 0\n");
  auto nics = Call({"GetNicList", "i", "2"});
  EXPECT_EQ(nics.out.rfind("iasasai 0 ", 0), 0u) << nics.out << nics.err;
  // Without a volume log yet the engine answers S_FALSE; the service passes it on unchanged.
  auto log = Call({"GetHtmlLog"});
  EXPECT_EQ(log.out.rfind("isssss 1 ", 0), 0u) << log.out << log.err;
  EXPECT_EQ(Call({"put_LogEnabled", "b", "true"}).out, "i 0\n");
  EXPECT_EQ(Call({"get_LogEnabled"}).out, "ib 0 true\n");
  EXPECT_EQ(Call({"get_mode"}).out, "ii 0 1\n");
}

}  // namespace
}  // namespace ratimo::test
