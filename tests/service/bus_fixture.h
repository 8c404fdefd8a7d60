// A private system bus whose service folder holds the registered vrxsvc, with a machine root of
// its own (RATIMO_ROOT) and the engine stand-in registered there.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"
#include "tests/service/service_test_support.h"

namespace ratimo::test {

class ServiceBusTest : public rig::RigTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the service ("-regserver" or "-service") and the engine library, then starts
  // the bus, in `netns` when given (the service it activates runs there too).
  void StartBus(const std::string& registerSwitch = "-regserver", const char* engineLibrary = FAKE_ENGINE_LIBRARY,
                const rig::Netns* netns = nullptr);

  // `busctl call` of a member with its signature and arguments; the reply as busctl prints it.
  rig::ProcessResult Call(const std::vector<std::string>& memberAndArgs);
  // `ratimo-reg` with the machine root of the test.
  rig::ProcessResult Reg(const std::vector<std::string>& args);
  rig::ProcessResult Vrxsvc(const std::vector<std::string>& args);
  // The process that owns the service's name now; a failure of the test and -1 when none does.
  pid_t ServicePid();

  const std::filesystem::path& root() const { return root_.path(); }
  const std::string& address() const { return address_; }

 private:
  TempFolder root_;
  std::string address_;
};

}  // namespace ratimo::test
