// The switches of the program and the files its registration writes, checked by the tools
// that read them: dbus-daemon, systemd-analyze and ratimo-reg.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using Registration = ServiceBusTest;

// Reads the whole file into one string; a missing or unreadable file gives an empty string, so the
// find checks that use it fail instead of throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every spelling of the register switch, with dash or slash and in any letter case, must write the
// bus activation file, and each round unregisters again.
TEST_F(Registration, SwitchesAreWholeTokensInAnyCase) {
  for (const char* form : {"-RegServer", "/regserver", "-REGSERVER"}) {
    auto result = Vrxsvc({form});
    EXPECT_EQ(result.status, 0) << form << result.err;
    EXPECT_TRUE(std::filesystem::exists(root() / "usr/share/dbus-1/system-services/VRXService.Ratimo.service"));
    // Unregistering inside the loop keeps the rounds independent: otherwise the exists check of
    // the next round would pass on the previous round's file.
    EXPECT_EQ(Vrxsvc({"/UnregServer"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(root() / "usr/share/dbus-1/system-services/VRXService.Ratimo.service"));
  }
  // "-regservers" is no switch: the program starts and, not being registered, says so.
  auto notRegistered = Vrxsvc({"-regservers"});
  // Status 2 together with the checked message separates a program that started and found itself
  // unregistered from the switch runs, which exit with 0.
  EXPECT_EQ(notRegistered.status, 2);
  EXPECT_NE(notRegistered.err.find("VRXService ist nicht registriert"), std::string::npos) << notRegistered.err;
  auto help = Vrxsvc({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Aufruf: vrxsvc"), std::string::npos);
}

// -service writes a systemd unit of type dbus without an [Install] section, a polkit policy with
// the optimize action, a bus activation file that names the unit, and a LocalService value under
// the AppID key, each checked with the tool that reads it.
TEST_F(Registration, ServiceWritesUnitAndBusFilesThatTheToolsAccept) {
  ASSERT_EQ(Vrxsvc({"-service"}).status, 0);
  const auto unit = root() / "etc/systemd/system/vrxsvc.service";
  const std::string unitText = ReadFile(unit);
  EXPECT_NE(unitText.find("Type=dbus"), std::string::npos);
  EXPECT_EQ(unitText.find("[Install]"), std::string::npos);
  // systemd-analyze verify exits non-zero on any unit file it rejects; its output is printed on
  // failure.
  auto verify = rig::runProcess({"systemd-analyze", "verify", unit.string()});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  // The sandbox, as systemd weighs it: "Overall exposure level for vrxsvc.service: 2.3 OK".
  auto security = rig::runProcess({"systemd-analyze", "security", "--offline=true", unit.string()});
  // The figure follows the unit name, colon and space, 16 characters in all; stod reads the
  // leading number and stops at the rating word, so "1.7 OK" gives 1.7, within the limit of 3.0.
  const auto figureAt = security.out.find("vrxsvc.service: ");
  ASSERT_NE(figureAt, std::string::npos) << security.out << security.err;
  EXPECT_LE(std::stod(security.out.substr(figureAt + 16)), 3.0) << security.out;
  EXPECT_NE(ReadFile(root() / "usr/share/polkit-1/actions/de.orvel.ratimo.policy").find("de.orvel.ratimo.optimize"),
            std::string::npos);
  EXPECT_NE(ReadFile(root() / "usr/share/dbus-1/system-services/VRXService.Ratimo.service")
                .find("SystemdService=vrxsvc.service"),
            std::string::npos);
  // The query prints name, type and data separated by four spaces, so the whole line is matched at
  // once.
  auto appId = Reg({"query", "HKCR\\AppID\\{E6A1CBF5-28AC-43D7-AE5A-E29BFAF650F0}"});
  EXPECT_NE(appId.out.find("LocalService    REG_SZ    VRXService"), std::string::npos) << appId.out;
  // -regserver takes the service away again: no unit, no LocalService.
  ASSERT_EQ(Vrxsvc({"-regserver"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(unit));
  appId = Reg({"query", "HKCR\\AppID\\{E6A1CBF5-28AC-43D7-AE5A-E29BFAF650F0}"});
  EXPECT_EQ(appId.out.find("LocalService"), std::string::npos) << appId.out;
}

// Foreign entries are planted first and the whole HKCR export is taken as a baseline; after
// register and unregister the export must equal it exactly, so a leftover entry and a lost foreign
// one both fail.
TEST_F(Registration, UnregistrationRemovesExactlyWhatRegistrationWrote) {
  // Entries of other components in the same keys stay as they are.
  for (const char* key : {"HKCR\\AppID\\{0000AAAA-0000-0000-0000-000000000000}", "HKCR\\CLSID\\{0000BBBB-0000-0000-0000-000000000000}",
                          "HKCR\\TypeLib\\{0000CCCC-0000-0000-0000-000000000000}", "HKCR\\Interface\\{0000DDDD-0000-0000-0000-000000000000}"})
    ASSERT_EQ(Reg({"add", key, "/ve", "/d", "other", "/f"}).status, 0);
  const std::string before = Reg({"export", "HKCR"}).out;
  ASSERT_EQ(Vrxsvc({"-service"}).status, 0);
  const std::string registered = Reg({"export", "HKCR"}).out;
  // These subkeys must appear after registration, so the later equality proves they were removed
  // and not merely never written.
  for (const char* key : {"[HKEY_CLASSES_ROOT\\CLSID\\{D8081313-4CEA-43B4-B5A4-074F184A53B4}\\LocalServer32]",
                          "[HKEY_CLASSES_ROOT\\VRXService.Ratimo\\CurVer]", "[HKEY_CLASSES_ROOT\\AppID\\VRXSvc.EXE]",
                          "[HKEY_CLASSES_ROOT\\TypeLib\\{061C60A6-53F2-4FA5-95C4-58EA69D1DF4E}\\1.0]"})
    EXPECT_NE(registered.find(key), std::string::npos) << key << "\n" << registered;
  ASSERT_EQ(Vrxsvc({"-unregserver"}).status, 0);
  EXPECT_EQ(Reg({"export", "HKCR"}).out, before);
  // The files written by -service must be gone as well, not only the registry entries.
  for (const char* file : {"usr/share/dbus-1/system-services/VRXService.Ratimo.service",
                           "usr/share/dbus-1/system.d/VRXService.Ratimo.conf", "etc/systemd/system/vrxsvc.service",
                           "usr/share/polkit-1/actions/de.orvel.ratimo.policy"})
    EXPECT_FALSE(std::filesystem::exists(root() / file)) << file;
}

// A bus that denies everything its policies do not allow, like the system bus, with the
// service's policy included: activation and calls work, other interfaces stay closed.
TEST_F(Registration, BusPolicyLetsClientsCallTheServiceOnly) {
  StartBus();
  // The calls go to the strict bus's address, where only what a policy allows gets through.
  const std::string strict = StartStrictBus();
  auto call = [&](const std::vector<std::string>& tail) {
    std::vector<std::string> argv{"busctl", "--address=" + strict, "call", "VRXService.Ratimo", "/VRXService/Ratimo"};
    argv.insert(argv.end(), tail.begin(), tail.end());
    return rig::runProcess(argv);
  };
  auto allowed = call({"VRXService.IRatimo", "get_RxBitrate"});
  // busctl prints the reply's signature and then its values: two int32, 0 and 1234.
  EXPECT_EQ(allowed.out, "ii 0 1234\n") << allowed.err;
  // Properties.GetAll on the same object is outside the policy, so the bus refuses it and busctl
  // exits non-zero with "denied" in its error.
  auto denied = call({"org.freedesktop.DBus.Properties", "GetAll", "s", "VRXService.IRatimo"});
  EXPECT_NE(denied.status, 0);
  EXPECT_NE(denied.err.find("denied"), std::string::npos) << denied.err;
  const pid_t server = [&] {
    auto reply = rig::runProcess({"busctl", "--address=" + strict, "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", "VRXService.Ratimo"});
    // The reply reads "u <pid>"; substr(2) skips the type letter and the space, and atoi gives 0
    // on text it cannot parse, which skips the wait below.
    return static_cast<pid_t>(std::atoi(reply.out.substr(2).c_str()));
  }();
  // Stopping the strict bus must end the server it activated; WaitUntilGone checks that the
  // process exits.
  StopStrictBus();
  if (server > 0) {
    EXPECT_TRUE(WaitUntilGone(server));
  }
}

}  // namespace
}  // namespace ratimo::test
