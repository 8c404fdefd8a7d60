// The DSL line check through the bus: the service runs in a namespace whose one adapter, described
// as a DSL modem, leads to where an access concentrator may answer. The probe library is the one
// built next to the service.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/service/bus_fixture.h"

namespace ratimo::test {
namespace {

using BusDslCheck = ServiceBusTest;

TEST_F(BusDslCheck, AnswersFalseUntilAConcentratorOffersOnTheDslAdapter) {
  const auto line = rig().netns("line");
  const auto ac = rig().netns("ac");
  rig().veth(line, "eth0", ac, "eth0");
  const std::string alias = "ip -n " + line.name() + " link set dev eth0 alias DSL-Modem";
  ASSERT_EQ(std::system(alias.c_str()), 0);
  StartBus("-regserver", FAKE_ENGINE_LIBRARY, &line);

  EXPECT_EQ(Call({"CheckDSL"}).out, "i 1\n");
  rig().concentrator("ac", ac, "eth0", {"--ac", "RigAC"});
  EXPECT_EQ(Call({"CheckDSL"}).out, "i 0\n");
}

}  // namespace
}  // namespace ratimo::test
