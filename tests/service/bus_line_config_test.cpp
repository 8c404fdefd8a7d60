// The wizard's store of the line's rates, on a bus that works as the system bus does, with the
// policies registration installs: root writes the machine's settings itself (no service needed);
// any other account has the service store them, with polkit's consent. A refused or failed
// store changes nothing and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/registry_keys.h"
#include "platform/registry/registry.h"
#include "service/host/change_actions.h"
#include "tests/service/bus_fixture.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;
using RatesStore = ServiceBusTest;

struct Rates {
  std::uint32_t downstream, upstream, fastPath;
  bool operator==(const Rates&) const = default;
};

TEST_F(RatesStore, APlainUsersRatesGoThroughTheServiceWithPolkitsConsent) {
  StartBus();
  const std::string bus = StartStrictBus();
  ChildProcess authority(ScriptedAuthority(bus));
  ASSERT_EQ(authority.WaitForLine("ready"), "ready");
  // The client where every account may run it (a build tree may be closed to others).
  const fs::path client = root() / "store_rates_client";
  fs::copy_file(STORE_RATES_CLIENT, client);
  fs::permissions(client, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string nowhere = "unix:path=" + (root() / "no-bus.socket").string();
  const auto stored = [&]() -> std::optional<Rates> {
    const auto registry = Registry::OpenDefault();
    const auto down = registry->GetDword(RegRoot::HKLM, keys::kMain, "DS");
    const auto up = registry->GetDword(RegRoot::HKLM, keys::kMain, "US");
    const auto fast = registry->GetDword(RegRoot::HKLM, keys::kMain, "FP");
    if (!down || !up || !fast) return std::nullopt;
    return Rates{*down, *up, *fast};
  };

  struct Row {
    const char* answer;  // polkit's
    const char* user;
    bool throughBus;  // false: the bus address leads nowhere
    Rates rates;
    const char* notStored;  // empty: stored
  };
  const Row rows[] = {
      {"allow", "nobody", true, {2048, 192, 1}, ""},
      {"deny", "nobody", true, {16000, 1024, 0},
       "der Ratimo-Dienst hat es abgelehnt, diesem Benutzerkonto fehlt die Berechtigung (Fehler 0x80070005)."},
      // The wizard lets polkit's agent ask for a password.
      {"ask", "nobody", true, {16000, 1024, 0}, ""},
      // A configuration without both rates is none, whoever sends it.
      {"allow", "nobody", true, {0, 640, 1}, "der Ratimo-Dienst konnte sie nicht speichern (Fehler 0x80070057)."},
      {"allow", "nobody", false, {6016, 576, 1}, "der Ratimo-Dienst ist nicht erreichbar (Fehler 0x800706BA)."},
      // Root needs neither the service nor polkit.
      {"deny", "root", false, {6016, 576, 1}, ""},
  };
  std::optional<Rates> kept;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.answer) + " " + row.user + " " + std::to_string(row.rates.downstream));
    authority.WriteLine(row.answer);
    ASSERT_EQ(authority.WaitForLine("answer"), std::string("answer ") + row.answer);
    std::vector<std::string> argv;
    if (std::string(row.user) != "root") argv = AsUser(row.user);
    argv.insert(argv.end(), {"env", "DBUS_SYSTEM_BUS_ADDRESS=" + (row.throughBus ? bus : nowhere), client.string(),
                             std::to_string(row.rates.downstream), std::to_string(row.rates.upstream),
                             std::to_string(row.rates.fastPath)});
    const auto run = rig::runProcess(argv);
    const bool wanted = *row.notStored == '\0';
    EXPECT_EQ(run.status, wanted ? 0 : 1) << run.err;
    EXPECT_EQ(run.out, wanted ? "" : row.notStored + std::string("\n"));
    if (row.throughBus && std::string(row.user) != "root") {
      const std::string check = authority.WaitForLine("check ");
      EXPECT_EQ(check.rfind("check " + std::string(kStoreLineConfigAction) + " system-bus-name :", 0), 0u) << check;
      EXPECT_TRUE(check.ends_with(" 1")) << check;
    }
    if (wanted) kept = row.rates;
    // Stored as the service's check reads them (DWORDs), or left as they were.
    EXPECT_EQ(stored(), kept);
  }
  // Arguments of other types are no call, even from root.
  const auto wrong = rig::runProcess({"busctl", "--address=" + bus, "call", "VRXService.Ratimo", "/VRXService/Ratimo",
                                      "VRXService.ILineConfig", "StoreLineConfig", "uu", "100", "10"});
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("StoreLineConfig erwartet die Argumente \"uub\", nicht \"uu\"."), std::string::npos)
      << wrong.err;
  EXPECT_EQ(stored(), kept);
}

}  // namespace
}  // namespace ratimo::test
