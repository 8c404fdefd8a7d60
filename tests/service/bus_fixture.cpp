#include "tests/service/bus_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <sstream>

#include "common/hresult.h"

namespace ratimo::test {

void ServiceBusTest::SetUp() {
  // Everything started from here on (the bus and what it activates) uses this root.
  setenv("RATIMO_ROOT", root().c_str(), 1);
  unsetenv("FAKE_ENGINE_INIT_RESULT");
}

void ServiceBusTest::TearDown() {
  RigTest::TearDown();
  unsetenv("RATIMO_ROOT");
}

void ServiceBusTest::StartBus(const std::string& registerSwitch, const char* engineLibrary, const rig::Netns* netns) {
  auto registered = Vrxsvc({registerSwitch});
  ASSERT_EQ(registered.status, 0) << registered.err;
  void* engine = dlopen(engineLibrary, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  auto registerEngine = reinterpret_cast<HRESULT (*)()>(dlsym(engine, "DllRegisterServer"));
  ASSERT_NE(registerEngine, nullptr);
  ASSERT_EQ(registerEngine(), S_OK);
  dlclose(engine);
  address_ = rig().bus("bus", root() / "usr/share/dbus-1/system-services", netns);
}

rig::ProcessResult ServiceBusTest::Call(const std::vector<std::string>& memberAndArgs) {
  std::vector<std::string> argv{"busctl", "--address=" + address_, "call", "VRXService.Ratimo",
                                "/VRXService/Ratimo", "VRXService.IRatimo"};
  argv.insert(argv.end(), memberAndArgs.begin(), memberAndArgs.end());
  return rig::runProcess(argv);
}

rig::ProcessResult ServiceBusTest::Reg(const std::vector<std::string>& args) {
  std::vector<std::string> argv{RATIMO_REG_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

rig::ProcessResult ServiceBusTest::Vrxsvc(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VRXSVC_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

pid_t ServiceBusTest::ServicePid() {
  auto reply = rig::runProcess({"busctl", "--address=" + address_, "call", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                "VRXService.Ratimo"});
  std::istringstream in(reply.out);
  std::string signature;
  pid_t pid = -1;
  if (reply.status != 0 || !(in >> signature >> pid) || signature != "u" || pid <= 0) {
    ADD_FAILURE() << "no process owns VRXService.Ratimo: " << reply.out << reply.err;
    return -1;
  }
  return pid;
}

}  // namespace ratimo::test
