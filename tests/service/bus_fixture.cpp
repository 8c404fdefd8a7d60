/*
 * Provides the process plumbing behind the bus tests. SetUp points RATIMO_ROOT at the test's own
 * temporary root. StartBus registers vrxsvc and an engine library into that root, then starts the
 * private bus on the service folder that registration fills, and Call and CallOn drive the service
 * with busctl. StartStrictBus adds a second bus with system-bus rules read from the policy folder
 * below the same root, so it must come after StartBus. AsUser prefixes any command with setpriv so
 * calls and helpers run as other accounts.
 */
#include "tests/service/bus_fixture.h"

#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/hresult.h"

namespace ratimo::test {

// The account is looked up to pass its primary group id; an unknown name throws runtime_error
// instead of yielding a command that would run as someone else. --clear-groups drops every
// supplementary group, so only that one group applies.
std::vector<std::string> AsUser(const std::string& user) {
  const passwd* account = getpwnam(user.c_str());
  if (!account) throw std::runtime_error("no account " + user);
  return {"setpriv", "--reuid=" + user, "--regid=" + std::to_string(account->pw_gid), "--clear-groups"};
}

// The script goes in as an argument: that account may not be able to read a checkout below a
// private folder.
std::vector<std::string> ScriptedAuthority(const std::string& bus) {
  // A missing or unreadable file gives an empty script here, not an error; the failure only shows
  // once python runs it.
  std::ifstream in(FAKE_POLKIT, std::ios::binary);
  const std::string script{std::istreambuf_iterator<char>(in), {}};
  auto argv = AsUser("polkitd");
  argv.insert(argv.end(), {"/usr/bin/python3", "-c", script, bus});
  return argv;
}

void ServiceBusTest::SetUp() {
  // Everything started from here on (the bus and what it activates) uses this root.
  setenv("RATIMO_ROOT", root().c_str(), 1);
  // Cleared so an engine failure forced by one test does not reach the next; a test that wants it
  // sets it after SetUp and before StartBus.
  unsetenv("FAKE_ENGINE_INIT_RESULT");
}

void ServiceBusTest::TearDown() {
  RigTest::TearDown();
  unsetenv("RATIMO_ROOT");
}

void ServiceBusTest::StartBus(const std::string& registerSwitch, const char* engineLibrary, const rig::Netns* netns) {
  // Registration runs before the bus starts, so the service file it writes below root() is already
  // in the folder the bus is given.
  auto registered = Vrxsvc({registerSwitch});
  ASSERT_EQ(registered.status, 0) << registered.err;
  // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than inside
  // DllRegisterServer; RTLD_LOCAL keeps its symbols out of the test's global scope.
  void* engine = dlopen(engineLibrary, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(engine, nullptr) << dlerror();
  auto registerEngine = reinterpret_cast<HRESULT (*)()>(dlsym(engine, "DllRegisterServer"));
  ASSERT_NE(registerEngine, nullptr);
  ASSERT_EQ(registerEngine(), S_OK);
  dlclose(engine);
  // Kept for Call, address() and ServicePid; the same bus serves every later call of the test.
  address_ = rig().bus("bus", root() / "usr/share/dbus-1/system-services", netns);
}

std::vector<std::string> StrictBusCommand(const std::filesystem::path& root) {
  const auto policies = root / "usr/share/dbus-1/system.d";
  // copy_file throws if the target already exists, so this runs once per root. Without this file,
  // the default deny own="*" below would keep polkit's name from being owned on this bus.
  std::filesystem::copy_file("/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf",
                             policies / "org.freedesktop.PolicyKit1.conf");
  const auto conf = root / "strict-bus.conf";
  // The default policy denies every name ownership and every method call except to the bus itself,
  // and passes replies only when they were requested; only the policies in the included folder
  // open more.
  std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n  <type>system</type>\n  <listen>unix:path=" << (root / "strict-bus.socket").string()
                      << "</listen>\n  <auth>EXTERNAL</auth>\n  <servicedir>"
                      << (root / "usr/share/dbus-1/system-services").string() << "</servicedir>\n"
                      << "  <policy context=\"default\">\n"
                         "    <allow user=\"*\"/>\n    <deny own=\"*\"/>\n    <deny send_type=\"method_call\"/>\n"
                         "    <allow send_type=\"signal\"/>\n"
                         "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
                         "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
                         "    <allow send_destination=\"org.freedesktop.DBus\"/>\n"
                         "    <allow receive_type=\"method_call\"/>\n    <allow receive_type=\"method_return\"/>\n"
                         "    <allow receive_type=\"error\"/>\n    <allow receive_type=\"signal\"/>\n"
                         "  </policy>\n  <includedir>" << policies.string() << "</includedir>\n</busconfig>\n";
  // --print-address=1 writes the bus address to standard output, which is where StartStrictBus
  // waits for it.
  return {"dbus-daemon", "--config-file=" + conf.string(), "--nofork", "--nopidfile", "--print-address=1"};
}

std::string ServiceBusTest::StartStrictBus() {
  // Other accounts reach the socket below root(), without seeing what else is there.
  std::filesystem::permissions(root(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_exec);
  // emplace destroys any strict bus already held before starting the new one.
  strictBus_.emplace(StrictBusCommand(root()));
  // An empty address marks the test failed but is still returned to the caller.
  const std::string address = strictBus_->WaitForLine("unix:path=");
  EXPECT_FALSE(address.empty());
  return address;
}

rig::ProcessResult ServiceBusTest::CallOn(const std::string& bus, const Caller& caller,
                                          const std::vector<std::string>& memberAndArgs) {
  std::vector<std::string> argv;
  // Root calls run as the test itself; any other user goes through setpriv with only its own
  // group.
  if (caller.user != "root") argv = AsUser(caller.user);
  // The caller's interactive flag becomes busctl's allow-interactive-authorization switch on the
  // method call.
  argv.insert(argv.end(), {"busctl", "--address=" + bus,
                           std::string("--allow-interactive-authorization=") + (caller.interactive ? "yes" : "no"),
                           "call", "VRXService.Ratimo", "/VRXService/Ratimo", "VRXService.IRatimo"});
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
  // busctl prints the reply as signature then value, such as "u 4321". Anything else, a nonzero
  // status, or a pid of zero or below counts as no owner.
  if (reply.status != 0 || !(in >> signature >> pid) || signature != "u" || pid <= 0) {
    ADD_FAILURE() << "no process owns VRXService.Ratimo: " << reply.out << reply.err;
    return -1;
  }
  return pid;
}

}  // namespace ratimo::test
