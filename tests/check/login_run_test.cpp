// The whole access test against pppd in the user-mode-linux concentrator with the built-in test
// account: a run that passes and the log it leaves (byte for byte), downloads that fail each in
// their own way, and a login the server refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <sstream>

#include "check/core/wizard_settings.h"
#include "common/registry_keys.h"
#include "common/update_description.h"
#include "platform/registry/registry.h"
#include "tests/check/batch_process.h"
#include "tests/check/check_rig.h"
#include "tests/service/bus_fixture.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;
using rig::Options;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class LoginRun : public test::CheckRig {
 protected:
  std::optional<std::uint32_t> Stored(const char* name) {
    setenv("RATIMO_ROOT", root().c_str(), 1);
    const auto value = Registry::OpenDefault()->GetValue(RegRoot::HKLM, keys::kMain, name);
    return value ? value->AsDword() : std::nullopt;
  }

  void SetUrl(const char* name, const std::string& url) {
    setenv("RATIMO_ROOT", root().c_str(), 1);
    auto registry = Registry::OpenDefault();
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, name, RegValue::Sz(url)), REG_OK);
  }

  fs::path root() const { return outputDir() / "root"; }
};

// What differs from run to run: the time of the run, the system it ran on, and the address the
// concentrator hands out (its next free session slot). Each is replaced up to `end` (or the line's end).
std::string WithoutRunDetails(std::string log) {
  const struct {
    const char* before;
    const char* end;
    const char* placeholder;
  } details[] = {{"Funktionstest vom ", "\n", "<Zeit>"}, {"Betriebssystem: ", "\n", "<System>"},
                 {"Lokale IP-Adresse ", ",", "<IP>"}};
  for (const auto& detail : details) {
    for (std::size_t at = log.find(detail.before); at != std::string::npos; at = log.find(detail.before, at + 1)) {
      const std::size_t start = at + std::strlen(detail.before);
      const std::size_t end = log.find(detail.end, start);
      log.replace(start, (end == std::string::npos ? log.size() : end) - start, detail.placeholder);
    }
  }
  return log;
}

TEST_F(LoginRun, ARunThatPassesLeavesTheExpectedLog) {
  StartConcentrator(TestAccountA().password);
  const auto run = test::RunBatchProcess(*near_, root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Last(), "Ergebnis: Test bestanden");
  const std::string log = ReadBytes(test::LogFileBelow(root()));
  std::ofstream(outputDir() / "OrvelCheck.txt", std::ios::binary) << log;
  EXPECT_EQ(WithoutRunDetails(log), ReadBytes(fs::path(CHECK_DATA) / "passed_run.txt"));
  // The test page reached the user's download folder.
  EXPECT_TRUE(fs::exists(root() / "home/root/.cache/ratimo/downloads/index.htm"));
  // The update information asked for the report: the server got the code line (empty: the run
  // passed) and the log as it is on disk.
  EXPECT_EQ(run.lines[run.lines.size() - 2], "Testprotokoll an den Orvel Funktionsserver übertragen.");
  const auto posts = rig().posts("isp");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].target.find("/orvelwebservice/zqtestreport.aspx"), std::string::npos) << posts[0].target;
  EXPECT_NE(posts[0].body.find(log), std::string::npos) << posts[0].body.substr(0, 200);
  // The update information asked for the line's configuration: stored for the service.
  EXPECT_EQ(Stored("DS"), 2048u);
  EXPECT_EQ(Stored("US"), 192u);
  EXPECT_EQ(Stored("FP"), 1u);

  // A configuration without a downstream rate is none: what was stored stays.
  // (The device check reads the machine root's sysfs, empty above whatever this host has: an
  // Ethernet card without a driver there is warned of.)
  const fs::path card = root() / "sys/bus/pci/devices/0000:00:04.0";
  fs::create_directories(card);
  for (const auto& [name, value] : {std::pair{"class", "0x020000"}, {"vendor", "0x8086"}, {"device", "0x100e"}})
    std::ofstream(card / name) << value << "\n";
  SetLineConfig("DS 0\r\nUS 640\r\nFP false\r\n");
  const auto noRate = test::RunBatchProcess(*near_, root());
  EXPECT_EQ(noRate.status, 0) << noRate.err;
  EXPECT_TRUE(noRate.Has("Download der Anschlusskonfigurations-Daten erfolgreich."));
  EXPECT_EQ(Stored("US"), 192u);
  EXPECT_NE(ReadBytes(test::LogFileBelow(root())).find("Ethernet-Controller 8086:100e (PCI 0000:00:04.0)"),
            std::string::npos);
  fs::remove_all(root() / "sys");

  const auto json = test::RunBatchProcess(*near_, root(), {"--json"});
  EXPECT_EQ(json.status, 0);
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_NE(json.lines[0].find("{\"passed\":true,\"code\":\"\",\"advice\":\"\",\"adapter\":\"eth0\","
                               "\"concentrators\":[\"RigAC\"]"),
            std::string::npos)
      << json.lines[0];

  // Update information whose checksum does not match is said to be damaged; the test passes.
  SetUrl("UpdateUrl", "http://www.orvel.example/test/zqupdate/defekt.ini");
  const auto damaged = test::RunBatchProcess(*near_, root());
  EXPECT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_TRUE(damaged.Has("defekt.ini\" mit den Updateinformationen wurde fehlerhaft übertragen, bitte wiederholen "
                          "Sie diesen Testschritt."));
}

TEST_F(LoginRun, DownloadsThatFailGiveTheirCodes) {
  StartConcentrator(TestAccountA().password);
  struct Case {
    const char* url;
    int status;
    const char* line;
    const char* last;
  };
  const Case cases[] = {
      // A name the resolver does not know: no DNS answer, the access test fails.
      {"http://unbekannt.example/test/index.htm", 1, "Fehler : T2040: Anfrage an DNS Server gescheitert.",
       "Fehlerwert: T2040"},
      // The page is missing: the line works, the download does not.
      {"http://www.orvel.example/test/fehlt.htm", 0,
       "Warnung: T2150: Download einer Webseite vom Testserver gescheitert.", "Ergebnis: Test bestanden"},
      // Nothing listens: no connection.
      {"http://www.orvel.example:81/test/index.htm", 0,
       "Warnung: T2050: Aufbau einer IP Verbindung zu Testserver gescheitert.", "Ergebnis: Test bestanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SetUrl("TestUrl", c.url);
    const auto run = test::RunBatchProcess(*near_, root());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.Has(c.line));
    EXPECT_EQ(run.Last(), c.last);
  }
}

// pppd refuses PAP with "Login incorrect", which names no cause, and CHAP with "Access denied",
// which does: that code replaces the first.
TEST_F(LoginRun, ARefusedTestLoginIsNamedByTheServersMessage) {
  StartConcentrator("anderes");
  const auto run = test::RunBatchProcess(*near_, root());
  EXPECT_EQ(run.status, 1) << run.err;
  for (const char* line : {"Fehler : T2020: Anmeldung mit Testkennung (PAP) nicht erfolgreich!",
                           "Info   :        -> Servernachricht: \"Login incorrect\"",
                           "Fehler : T2020: Anmeldung mit Testkennung (CHAP) nicht erfolgreich!",
                           "                -> Benutzername oder Kennwort werden nicht akzeptiert!",
                           "Fehler : T2320: Anmeldung mit Testkennung nicht erfolgreich: \"Access denied\""})
    EXPECT_TRUE(run.Has(line)) << line;
  EXPECT_EQ(run.Last(), "Fehlerwert: T2320");
}

// A plain user's wizard may not write the machine's settings and has the service store the
// rates it fetched, on a bus that works as the system bus does: refused by polkit, the query
// fails, says why and nothing is stored; with polkit's consent they are stored. The run goes on
// and passes either way. (Every answer of the store: RatesStore.* in the service's bus tests.)
// With the suite installed, the update information names the configuration service; the
// document is kept under the name its address gives, and read from there.
TEST_F(LoginRun, APlainUsersRatesAreStoredByTheServiceWithPolkitsConsent) {
  StartConcentrator(TestAccountA().password);
  WriteUpdateInfo("zqupdate.ini",
                  "[Version]\r\nBuild=1\r\nAWT_Access=http://www.orvel.example/orvelwebservice/anschluss.txt\r\n"
                  "[Options]\r\nTestFlags=3\r\n");
  std::ofstream(outputDir() / "www/orvelwebservice/anschluss.txt", std::ios::binary)
      << "DS 6016\r\nUS 576\r\nFP false\r\n";
  const test::PlainUserCopy copy;
  ASSERT_TRUE(copy.ready);
  ASSERT_TRUE(copy.GrantRawSockets());
  // The machine's settings exist and are root's; the service is registered there.
  setenv("RATIMO_ROOT", copy.root.c_str(), 1);
  ASSERT_EQ(Registry::OpenDefault()->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Dword(1)), REG_OK);
  const auto registered = rig::runProcess({VRXSVC_BINARY, "-regserver"});
  ASSERT_EQ(registered.status, 0) << registered.err;
  ratimo::test::ChildProcess bus(ratimo::test::StrictBusCommand(copy.root));
  const std::string address = bus.WaitForLine("unix:path=");
  ASSERT_FALSE(address.empty());
  ratimo::test::ChildProcess authority(ratimo::test::ScriptedAuthority(address));
  ASSERT_EQ(authority.WaitForLine("ready"), "ready");
  const std::string refused =
      "Fehler :        Die Anschlusskonfiguration lässt sich nicht speichern: der Ratimo-Dienst hat es abgelehnt, "
      "diesem Benutzerkonto fehlt die Berechtigung (Fehler 0x80070005).";
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    authority.WriteLine(allowed ? "allow" : "deny");
    ASSERT_NE(authority.WaitForLine("answer"), "");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    const auto run = test::RunBatchProcess(*near_, copy.root, {}, copy.as, copy.program.string());
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.Has("Download der Anschlusskonfigurations-Daten erfolgreich."));
    EXPECT_EQ(run.Has(refused), !allowed);
    EXPECT_EQ(run.Last(), "Ergebnis: Test bestanden");
    setenv("RATIMO_ROOT", copy.root.c_str(), 1);
    auto registry = Registry::OpenDefault();
    EXPECT_EQ(registry->GetDword(RegRoot::HKLM, keys::kMain, "DS"), allowed ? std::optional(6016u) : std::nullopt);
    EXPECT_EQ(registry->GetDword(RegRoot::HKLM, keys::kMain, "US"), allowed ? std::optional(576u) : std::nullopt);
    EXPECT_EQ(registry->GetDword(RegRoot::HKLM, keys::kMain, "FP"), allowed ? std::optional(0u) : std::nullopt);
    // Read, the document is gone.
    for (const auto& item : fs::recursive_directory_iterator(copy.root))
      EXPECT_NE(item.path().filename(), "anschluss.txt") << item.path();
  }
}

// IPCP opens with an address but without a DNS server: nothing can be resolved, so no transfer
// is tried and the access test fails with T2230.
TEST_F(LoginRun, AConcentratorThatHandsOutNoDnsServerFailsTheAccessTest) {
  StartConcentrator(TestAccountA().password, {"--dns", "none"});
  const auto run = test::RunBatchProcess(*near_, root());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.Has("OK     : T2131: IPCP: Lokale IP-Adresse "));
  EXPECT_TRUE(run.Has("Warnung:        IPCP: Es wurde kein DNS ausgehandelt!"));
  EXPECT_FALSE(run.Has("Anfrage an DNS Server"));
  EXPECT_EQ(run.Last(), "Fehlerwert: T2230");
}

// With a driver profile the run checks where its protocol is bound, on the namespace's own
// adapters: a peer of the user's on eth0 (which answered the access test) and one on an
// interface this PC does not have. The check changes no peer.
TEST_F(LoginRun, WithADriverProfileThePeersBindingsAreJudgedAgainstTheAccessTest) {
  StartConcentrator(TestAccountA().password);
  const fs::path peers = root() / "etc/ppp/peers";
  fs::create_directories(peers);
  std::ofstream(peers / "dsl") << "plugin rp-pppoe.so\neth0\nuser \"ich@provider\"\n";
  std::ofstream(peers / "alt") << "pty \"/usr/sbin/pppoe -I eth9\"\n";
  const auto run = test::RunBatchProcess(*near_, root(), {"/p1"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"Info   :        Deaktivierte Bindung von \"Orvel PPPoE Protokoll\" an \"eth9\".",
                           "OK     :        Aktive Bindung von \"Orvel PPPoE Protokoll\" an \"Orvel DSL Adapter\".",
                           "OK     :        Das \"Orvel PPPoE Protokoll\" ist an eine aktive Ethernet-Netzwerkkarte "
                           "gebunden, welche den PPP over Ethernet Test bestanden hat!",
                           "OK     :        Test über DFÜ-Netzwerk beendet."})
    EXPECT_TRUE(run.Has(line)) << line;
  EXPECT_EQ(run.Last(), "Ergebnis: Test bestanden");
  EXPECT_EQ(ReadBytes(peers / "dsl"), "plugin rp-pppoe.so\neth0\nuser \"ich@provider\"\n");
  EXPECT_FALSE(fs::exists(peers / "orvel"));
}

}  // namespace
}  // namespace ratimo::check
