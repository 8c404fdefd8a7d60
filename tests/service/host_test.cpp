// The program's switches, the idle exit and the bus shape of the interface.
#include <gtest/gtest.h>

#include "platform/fake/virtual_time.h"
#include "service/host/bus_interface.h"
#include "service/host/command_line.h"
#include "service/host/idle_exit.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

TEST(CommandLine, KeywordsAreWholeTokensInAnyCase) {
  struct {
    std::vector<std::string> args;
    HostAction action;
  } cases[] = {
      {{}, HostAction::Run},
      {{"-regserver"}, HostAction::RegServer},
      {{"/RegServer"}, HostAction::RegServer},
      {{"-REGSERVER"}, HostAction::RegServer},
      {{"-regservers"}, HostAction::Run},
      {{"-unregserver"}, HostAction::UnregServer},
      {{"-Service"}, HostAction::Service},
      {{"/service"}, HostAction::Service},
      // The first of RegServer and UnregServer decides; Service only without them.
      {{"-service", "-unregserver", "-regserver"}, HostAction::UnregServer},
      {{"-regserver", "-unregserver"}, HostAction::RegServer},
      {{"-service", "-regserver"}, HostAction::RegServer},
      {{"-x", "-service"}, HostAction::Service},
      // A switch glued after a path still begins at its "/".
      {{"/usr/lib/ratimo/vrxsvc"}, HostAction::Run},
      {{"--help"}, HostAction::Help},
      {{"-service", "-h"}, HostAction::Help},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args), c.action) << ::testing::PrintToString(c.args);
}

TEST(IdleExit, EndsFiveSecondsAfterTheLastClientUnlessOneCameBack) {
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  int ended = 0;
  IdleExit idle(loop, [&] { ++ended; });
  // Nobody has come yet: nothing happens.
  loop.Advance(60s);
  EXPECT_EQ(ended, 0);
  idle.ClientArrived();
  idle.ClientArrived();
  idle.ClientLeft();
  loop.Advance(10s);
  EXPECT_EQ(ended, 0);
  idle.ClientLeft();
  loop.Advance(4s);
  // A client comes and goes again: the quiet time starts anew.
  idle.ClientArrived();
  idle.ClientLeft();
  loop.Advance(4s);
  EXPECT_EQ(ended, 0);
  loop.Advance(1001ms);
  EXPECT_EQ(ended, 1);
  // Once decided, it stays decided.
  idle.ClientArrived();
  idle.ClientLeft();
  loop.Advance(10s);
  EXPECT_EQ(ended, 1);
}

TEST(IdleExit, ClientInTheQuietTimeKeepsTheServer) {
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  int ended = 0;
  IdleExit idle(loop, [&] { ++ended; });
  idle.ClientArrived();
  idle.ClientLeft();
  loop.Advance(3s);
  idle.ClientArrived();
  loop.Advance(30s);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(idle.Clients(), 1);
}

TEST(BusInterface, SignaturesSplitIntoCompleteTypes) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(SplitSignature(""), V{});
  EXPECT_EQ(SplitSignature("asasai"), (V{"as", "as", "ai"}));
  EXPECT_EQ(SplitSignature("iibb"), (V{"i", "i", "b", "b"}));
  std::string shapes;
  for (const auto& value : EmptyValues("iusbasai")) shapes += SignatureOf(value);
  EXPECT_EQ(shapes, "iusbasai");
}

TEST(BusInterface, EveryDispatchEntryHasItsMethodAndItsOutValues) {
  const std::string xml = IntrospectionXml();
  for (const auto& entry : RatimoDispatchTable()) {
    EXPECT_NE(xml.find("<method name=\"" + std::string(entry.name) + "\">"), std::string::npos) << entry.name;
  }
  for (const char* signal : {"RasNotify", "Shutdown", "RasError", "ModeChanged"})
    EXPECT_NE(xml.find("<signal name=\"" + std::string(signal) + "\">"), std::string::npos);
  // 22 DISPIDs, 7 of them with a put besides the get.
  EXPECT_EQ(RatimoDispatchTable().size(), 29u);
  // The wizard's store of the line's rates, on an interface of its own.
  EXPECT_NE(xml.find("<interface name=\"VRXService.ILineConfig\">\n    <method name=\"StoreLineConfig\">\n"
                     "      <arg name=\"in0\" type=\"u\" direction=\"in\"/>\n"
                     "      <arg name=\"in1\" type=\"u\" direction=\"in\"/>\n"
                     "      <arg name=\"in2\" type=\"b\" direction=\"in\"/>\n"
                     "      <arg name=\"hr\" type=\"i\" direction=\"out\"/>\n    </method>\n  </interface>\n"),
            std::string::npos)
      << xml;
}

}  // namespace
}  // namespace ratimo
