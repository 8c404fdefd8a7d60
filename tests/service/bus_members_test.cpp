// Every IRatimo member over a private bus, with the service activated from its service folder.
#include <gtest/gtest.h>

#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using Bus = ServiceBusTest;

// One call as busctl arguments (member first, then signature and values) and the reply expected,
// without its trailing newline.
struct MemberCall {
  std::vector<std::string> call;
  std::string reply;
};

TEST_F(Bus, EveryMemberAnswersWithItsHresultFirst) {
  StartBus();
  // The rows run in order and depend on it: each get after a put expects the value just put, and
  // the second get_mode and get_Service see the SetMode before them.
  const MemberCall calls[] = {
      {{"Connect"}, "i 0"},
      {{"get_RxBitrate"}, "ii 0 1234"},
      {{"get_TxBitrate"}, "ii 0 567"},
      {{"get_Service"}, "is 0 \"\""},
      {{"get_nRasConnected"}, "ii 0 0"},
      {{"get_mode"}, "ii 0 1"},
      {{"SetMode", "is", "2", "eth0"}, "i 0"},
      {{"get_mode"}, "ii 0 2"},
      {{"get_Service"}, "is 0 \"eth0\""},
      {{"GetNicList", "i", "7"}, "iasasai 0 2 \"eth0\" \"wlan0\" 2 \"Ethernet\" \"Funknetz\" 2 16777226 0"},
      {{"GetHtmlLog"}, "isssss 0 \"frame\" \"month.html\" \"<month>\" \"log.html\" \"<log>\""},
      {{"ClearLog", "i", "3"}, "i 0"},
      {{"get_LogEnabled"}, "ib 0 false"},
      {{"put_LogEnabled", "b", "true"}, "i 0"},
      {{"get_LogEnabled"}, "ib 0 true"},
      {{"get_Product"}, "ii 0 0"},
      {{"put_Product", "i", "1"}, "i 0"},
      {{"get_Product"}, "ii 0 1"},
      {{"get_SDSL"}, "ib 0 false"},
      {{"put_SDSL", "b", "true"}, "i 0"},
      {{"get_SDSL"}, "ib 0 true"},
      {{"get_Router"}, "ib 0 false"},
      {{"put_Router", "b", "true"}, "i 0"},
      {{"get_Router"}, "ib 0 true"},
      {{"get_LAN"}, "ib 0 false"},
      {{"put_LAN", "b", "true"}, "i 0"},
      {{"get_LAN"}, "ib 0 true"},
      {{"get_DslOptimized"}, "ib 0 false"},
      {{"put_DslOptimized", "b", "true"}, "i 0"},
      {{"get_DslOptimized"}, "ib 0 true"},
      {{"get_LastError"}, "iis 0 7 \"Kein Netzwerkadapter verf\\303\\274gbar.\""},
      {{"get_IsRunning"}, "ib 0 true"},
      {{"get_TapiMonitor"}, "ib 0 true"},
      {{"put_TapiMonitor", "b", "false"}, "i 0"},
      {{"get_TapiMonitor"}, "ib 0 false"},
      {{"get_SetupConfig"}, "ib 0 false"},
      {{"GetDslConfig"}, "iiibb 0 0 0 false false"},
      {{"SetMode", "is", "1", ""}, "i 0"},
  };
  // The loop goes on after a failed expectation, so one bad member does not hide the rest.
  for (const auto& c : calls) {
    auto reply = Call(c.call);
    EXPECT_EQ(reply.status, 0) << c.call[0] << ": " << reply.err;
    EXPECT_EQ(reply.out, c.reply + "\n") << c.call[0];
  }
  EXPECT_TRUE(std::filesystem::exists(root() / "etc/sysctl.d/60-ratimo-dsl.conf"));
  // The puts reached the registry with the last SetMode.
  auto settings = Reg({"query", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings"});
  ASSERT_EQ(settings.status, 0) << settings.err;
  // Logging and SDSL were put as true and appear as 0xffffffff, and TapiMonitor was put false and
  // appears as 0x0; Mode reads 0x1 from the final SetMode.
  for (const char* line : {"Mode    REG_DWORD    0x1", "Product    REG_DWORD    0x1", "Logging    REG_DWORD    0xffffffff",
                           "SDSL    REG_DWORD    0xffffffff", "TapiMonitor    REG_DWORD    0x0"})
    EXPECT_NE(settings.out.find(line), std::string::npos) << line << "\n" << settings.out;
}

TEST_F(Bus, DslConfigComesFromTheMainKey) {
  StartBus();
  for (const auto& [name, data] : {std::pair{"US", "1024"}, {"DS", "16384"}, {"FP", "1"}})
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo", "/v", name, "/t", "REG_DWORD", "/d", data, "/f"}).status, 0);
  // The reply gives DS before US, so 16384 comes before 1024 although US was added first; with FP
  // set to 1, both booleans read true.
  EXPECT_EQ(Call({"GetDslConfig"}).out, "iiibb 0 16384 1024 true true\n");
}

TEST_F(Bus, BadArgumentsGetAClearErrorAndChangeNothing) {
  StartBus();
  // The signature "s" lacks the leading "i" that SetMode takes, so the call is refused, and
  // get_mode afterwards still reads the default 1.
  auto reply = Call({"SetMode", "s", "eth0"});
  EXPECT_NE(reply.status, 0);
  EXPECT_NE(reply.err.find("SetMode erwartet die Argumente \"is\""), std::string::npos) << reply.err;
  EXPECT_NE(Call({"NoSuchMember"}).status, 0);
  EXPECT_EQ(Call({"get_mode"}).out, "ii 0 1\n");
}

TEST_F(Bus, FailedConstructionIsRememberedForEveryCall) {
  // Read as hex, this is 0x80004005; busctl prints it as a signed 32-bit value, 2147500037 -
  // 4294967296 = -2147467259.
  setenv("FAKE_ENGINE_INIT_RESULT", "80004005", 1);
  StartBus();
  // The pid of the process that answered the first call is kept, so the later calls are checked to
  // reach that same process and get the same failure.
  const pid_t first = [&] {
    EXPECT_EQ(Call({"get_RxBitrate"}).out, "ii -2147467259 0\n");
    return ServicePid();
  }();
  EXPECT_EQ(Call({"GetHtmlLog"}).out, "isssss -2147467259 \"\" \"\" \"\" \"\" \"\"\n");
  EXPECT_EQ(Call({"Connect"}).out, "i -2147467259\n");
  EXPECT_EQ(ServicePid(), first);
}

// A config word seeded in the main key, a copy seeded under Settings, and the reply each getter is
// expected to give, as busctl prints it.
struct ConfigCase {
  std::uint32_t config;
  std::uint32_t storedCopy;
  std::string mode, product, lan, router, sdsl, setupConfig;
};

// Names a case in gtest's messages by its two words in hex.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << std::hex << c.config << "/" << c.storedCopy; }

class BusSettings : public ServiceBusTest, public ::testing::WithParamInterface<ConfigCase> {};

// Gives 0x and lowercase hex, the form the registry queries print: 65794 becomes 0x10102.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

TEST_P(BusSettings, SeededConfigWordGivesSettingsAndRegistry) {
  const auto& c = GetParam();
  const std::string main = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo";
  ASSERT_EQ(Reg({"add", main, "/v", "Config", "/t", "REG_DWORD", "/d", Hex(c.config), "/f"}).status, 0);
  ASSERT_EQ(Reg({"add", main + "\\Settings", "/v", "Config", "/t", "REG_DWORD", "/d", Hex(c.storedCopy), "/f"}).status, 0);
  StartBus();
  EXPECT_EQ(Call({"get_mode"}).out, "ii 0 " + c.mode + "\n");
  EXPECT_EQ(Call({"get_Product"}).out, "ii 0 " + c.product + "\n");
  EXPECT_EQ(Call({"get_LAN"}).out, "ib 0 " + c.lan + "\n");
  EXPECT_EQ(Call({"get_Router"}).out, "ib 0 " + c.router + "\n");
  EXPECT_EQ(Call({"get_SDSL"}).out, "ib 0 " + c.sdsl + "\n");
  EXPECT_EQ(Call({"get_SetupConfig"}).out, "ib 0 " + c.setupConfig + "\n");
  // A second get_SetupConfig reads false, whatever the first one gave.
  EXPECT_EQ(Call({"get_SetupConfig"}).out, "ib 0 false\n");
  // The construction saved the settings with the main key's word as the applied copy.
  auto copy = Reg({"query", main + "\\Settings", "/v", "Config"});
  // After construction, the Settings copy equals the main key's word, even in the last case, where
  // a different copy was seeded.
  EXPECT_NE(copy.out.find("Config    REG_DWORD    " + Hex(c.config)),
            std::string::npos)
      << copy.out;
  auto mode = Reg({"query", main + "\\Settings", "/v", "Mode"});
  // c.mode is a single digit, so "0x" plus it matches the registry's hex form.
  EXPECT_NE(mode.out.find("Mode    REG_DWORD    0x" + c.mode), std::string::npos) << mode.out;
}

// Each instance is named from its two words, such as config0x10102_copy0x0.
INSTANTIATE_TEST_SUITE_P(
    Words, BusSettings,
    ::testing::Values(ConfigCase{0x00010102, 0, "2", "1", "true", "true", "false", "true"},
                      ConfigCase{0x00011001, 0, "1", "0", "true", "false", "true", "true"},
                      ConfigCase{0x00010201, 0, "3", "2", "false", "false", "false", "true"},
                      ConfigCase{0x00010003, 0, "3", "2", "false", "false", "false", "true"},
                      ConfigCase{0x00010102, 0x00010000, "1", "0", "false", "false", "false", "false"}),
    [](const auto& info) { return "config" + Hex(info.param.config) + "_copy" + Hex(info.param.storedCopy); });

TEST_F(Bus, EventsArriveAsSignals) {
  StartBus();
  // The match rule limits the monitor to signals of the service's event interface.
  ChildProcess monitor({"dbus-monitor", "--address", address(), "type='signal',interface='VRXService._IRatimoEvents'"});
  // The monitor is listening once it has seen its own name.
  ASSERT_FALSE(monitor.WaitForLine("NameAcquired").empty());
  // The first call constructs the object, which counts the connections (none here) and says so.
  ASSERT_EQ(Call({"Connect"}).out, "i 0\n");
  EXPECT_NE(monitor.WaitForLine("member=RasNotify"), "");
  EXPECT_NE(monitor.WaitForLine("int32 0"), "");
  EXPECT_NE(monitor.WaitForLine("int32 0"), "");
  // SetMode with 3 and dvb0 is expected to be announced as a ModeChanged signal carrying int32 3.
  ASSERT_EQ(Call({"SetMode", "is", "3", "dvb0"}).out, "i 0\n");
  EXPECT_NE(monitor.WaitForLine("member=ModeChanged"), "");
  EXPECT_NE(monitor.WaitForLine("int32 3"), "");
}

}  // namespace
}  // namespace ratimo::test
