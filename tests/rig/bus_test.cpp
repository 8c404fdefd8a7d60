// A private bus activates a service from its service folder.
#include <fstream>

#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

using RigBus = RigTest;

// The service file ties the bus name to an Exec line that starts the echo script under that same
// name, so the bus can launch it when the first message for the name arrives.
TEST_F(RigBus, ActivatesTinyServiceFromServiceFolder) {
  auto services = outputDir() / "services";
  std::filesystem::create_directories(services);
  std::ofstream(services / "org.ratimo.RigEcho.service")
      << "[D-BUS Service]\nName=org.ratimo.RigEcho\nExec=" << RIG_DATA
      << "/echo-service.py org.ratimo.RigEcho\n";
  auto address = rig().bus("bus", services);

  // --print-reply makes dbus-send wait for the answer, and the non-ASCII argument must come back
  // unchanged in the printed reply.
  auto reply = runProcess({"dbus-send", "--bus=" + address, "--print-reply", "--dest=org.ratimo.RigEcho",
                           "/org/ratimo/RigEcho", "org.ratimo.RigEcho.Echo", "string:Grüße"});
  EXPECT_EQ(reply.status, 0) << reply.err;
  EXPECT_NE(reply.out.find("string \"Grüße\""), std::string::npos) << reply.out;
}

}  // namespace
}  // namespace ratimo::rig
