// Who may change what, on a bus that works as the system bus does with the policies
// registration installs: every account reads; a change needs root or polkit's consent, and is
// otherwise answered E_ACCESSDENIED with nothing changed on the machine.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "common/dispatch_signature.h"
#include "common/iratimo.h"
#include "platform/inproc/root_only_file.h"
#include "service/host/change_actions.h"
#include "tests/service/bus_fixture.h"

namespace ratimo::test {
namespace {

using Authority = ServiceBusTest;
using Entry = DispEntry<IRatimo>;

constexpr const char* kDenied = "i -2147024891\n";  // E_ACCESSDENIED, no out-values
const Caller kNobody{"nobody", true};

// Every member that changes the machine, with the action that guards it; the others only read.
const std::map<std::string_view, std::string_view> kGuarded = {
    {"SetMode", kChangeSettingsAction},         {"put_LogEnabled", kChangeSettingsAction},
    {"put_Product", kChangeSettingsAction},     {"put_SDSL", kChangeSettingsAction},
    {"put_Router", kChangeSettingsAction},      {"put_LAN", kChangeSettingsAction},
    {"put_TapiMonitor", kChangeSettingsAction}, {"ClearLog", kClearLogAction},
    {"put_DslOptimized", kOptimizeAction},
};

// The member with arguments of its types; values the service does not hold at the start.
std::vector<std::string> ChangeCall(const Entry& entry) {
  std::vector<std::string> call{std::string(entry.name)};
  if (!entry.inSignature.empty()) call.emplace_back(entry.inSignature);
  for (auto type : SplitSignature(entry.inSignature)) call.emplace_back(type == "s" ? "eth0" : type == "b" ? "true" : "2");
  return call;
}

// Every file of the machine's state (registry, data folder, sysctl drop-ins) with its content.
std::map<std::string, std::string> MachineFiles(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"var", "etc"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      files[item.path().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return files;
}

TEST_F(Authority, AnyAccountReadsAndIsRefusedEveryChangeWithoutConsent) {
  StartBus();
  const std::string bus = StartStrictBus();
  for (const auto& entry : RatimoDispatchTable()) {
    const auto guarded = kGuarded.find(entry.name);
    EXPECT_EQ(ChangeAction(entry.name), guarded == kGuarded.end() ? "" : guarded->second) << entry.name;
  }
  for (const std::vector<std::string>& read : std::vector<std::vector<std::string>>{
           {"get_RxBitrate"}, {"get_mode"}, {"GetNicList", "i", "2"}, {"get_LogEnabled"}, {"GetDslConfig"}, {"Connect"}}) {
    auto reply = CallOn(bus, kNobody, read);
    EXPECT_EQ(reply.status, 0) << read[0] << reply.err;
    EXPECT_EQ(reply.out.find(" 0"), reply.out.find(' ')) << read[0] << ": " << reply.out;
  }
  const auto before = MachineFiles(root());
  ASSERT_FALSE(before.empty());

  // Without polkit on the bus nobody but root may change anything; with it, its word counts.
  std::optional<ChildProcess> authority;
  for (bool withAuthority : {false, true}) {
    if (withAuthority) {
      authority.emplace(ScriptedAuthority(bus));
      ASSERT_EQ(authority->WaitForLine("ready"), "ready");
    }
    for (const auto& [member, action] : kGuarded) {
      auto reply = CallOn(bus, kNobody, ChangeCall(*FindDispEntry(RatimoDispatchTable(), member)));
      EXPECT_EQ(reply.out, kDenied) << member << (withAuthority ? " asked" : " unasked") << reply.err;
      if (withAuthority) {
        const std::string check = authority->WaitForLine("check ");
        EXPECT_EQ(check.rfind("check " + std::string(action) + " system-bus-name :", 0), 0u) << check;
        EXPECT_TRUE(check.ends_with(" 1")) << check;  // the caller allowed a password prompt
      }
    }
  }
  EXPECT_EQ(MachineFiles(root()), before);
  std::string why;
  EXPECT_TRUE(WritableByRootAlone(root() / "var/lib/ratimo/registry.db", why)) << why;
}

TEST_F(Authority, PolkitDecidesForOtherAccountsAndRootAlwaysMay) {
  StartBus();
  const std::string bus = StartStrictBus();
  ChildProcess authority(ScriptedAuthority(bus));
  ASSERT_EQ(authority.WaitForLine("ready"), "ready");
  struct Row {
    const char* answer;
    Caller caller;
    bool changes;
  };
  const Row rows[] = {
      {"allow", {"nobody", false}, true}, {"deny", {"nobody", true}, false}, {"ask", {"nobody", false}, false},
      {"ask", {"nobody", true}, true},    {"deny", {"root", false}, true},
  };
  int mode = 1;
  for (const auto& row : rows) {
    authority.WriteLine(row.answer);
    ASSERT_EQ(authority.WaitForLine("answer"), std::string("answer ") + row.answer);
    const int wanted = mode == 1 ? 2 : 1;
    auto reply = CallOn(bus, row.caller, {"SetMode", "is", std::to_string(wanted), "eth0"});
    EXPECT_EQ(reply.out, row.changes ? "i 0\n" : kDenied) << row.answer << " " << row.caller.user << reply.err;
    if (row.changes) mode = wanted;
    EXPECT_EQ(CallOn(bus, row.caller, {"get_mode"}).out, "ii 0 " + std::to_string(mode) + "\n")
        << row.answer << " " << row.caller.user;
  }
}

// polkitd itself, reading the action file registration installed (bound over its folder in a
// mount namespace of its own): it knows our actions and refuses a caller without a session.
TEST_F(Authority, RealPolkitdKnowsOurActionsAndRefusesAnAccountWithoutSession) {
  StartBus();
  const std::string bus = StartStrictBus();
  const auto actions = root() / "usr/share/polkit-1/actions";
  ChildProcess polkitd({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                        "mount --bind \"$0\" /usr/share/polkit-1/actions && DBUS_SYSTEM_BUS_ADDRESS=\"$1\" exec "
                        "/usr/lib/polkit-1/polkitd",
                        actions.string(), bus});
  ASSERT_NE(polkitd.WaitForLine("Acquired the name org.freedesktop.PolicyKit1"), "");
  for (const char* action : {kClearLogAction, kStoreLineConfigAction}) {
    auto known = rig::runProcess({"env", "DBUS_SYSTEM_BUS_ADDRESS=" + bus, "pkaction", "--verbose", "--action-id", action});
    EXPECT_NE(known.out.find("implicit active:   yes"), std::string::npos) << known.out << known.err;
  }
  EXPECT_EQ(CallOn(bus, kNobody, {"ClearLog", "i", "0"}).out, kDenied);
  EXPECT_EQ(CallOn(bus, {}, {"ClearLog", "i", "0"}).out, "i 0\n");
}

}  // namespace
}  // namespace ratimo::test
