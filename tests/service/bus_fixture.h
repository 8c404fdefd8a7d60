// A private system bus whose service folder holds the registered vrxsvc, with a machine root of
// its own (RATIMO_ROOT) and the engine stand-in registered there.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"
#include "tests/service/child_process.h"
#include "tests/service/service_test_support.h"

namespace ratimo::test {

// Who calls: an account (changed to with setpriv, without its groups) and whether it lets polkit
// ask for a password.
struct Caller {
  std::string user = "root";
  bool interactive = true;
};

// The start of a command line that runs the rest as `user`, with its own group and no other.
std::vector<std::string> AsUser(const std::string& user);

// polkit's authority stand-in on `bus` (tests/service/data/fake_polkit.py), run as the account
// its installed bus policy names.
std::vector<std::string> ScriptedAuthority(const std::string& bus);

// The command of a bus that works as the system bus does (see StartStrictBus) for the machine
// root `root`, where vrxsvc's registration put its policy; its socket lies there too, and the
// bus's address is the first line the command prints.
std::vector<std::string> StrictBusCommand(const std::filesystem::path& root);

class ServiceBusTest : public rig::RigTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the service ("-regserver" or "-service") and the engine library, then starts
  // the bus, in `netns` when given (the service it activates runs there too).
  void StartBus(const std::string& registerSwitch = "-regserver", const char* engineLibrary = FAKE_ENGINE_LIBRARY,
                const rig::Netns* netns = nullptr);

  // A second bus that works as the system bus does: method calls and names denied unless a
  // policy in the folder registration writes below root() allows them, polkit's installed bus
  // policy copied there too. Every local account can connect. Call after StartBus (which
  // registers); returns its address. The bus goes with the test or with StopStrictBus.
  std::string StartStrictBus();
  void StopStrictBus() { strictBus_.reset(); }

  // `busctl call` of a member with its signature and arguments; the reply as busctl prints it.
  rig::ProcessResult Call(const std::vector<std::string>& memberAndArgs) { return CallOn(address_, {}, memberAndArgs); }
  rig::ProcessResult CallOn(const std::string& bus, const Caller& caller, const std::vector<std::string>& memberAndArgs);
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
  std::optional<ChildProcess> strictBus_;
};

}  // namespace ratimo::test
