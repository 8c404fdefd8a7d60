// Steps 5 and 6 on scripted findings: which dial-up devices are offered, and how a dial's
// states and its error become the step's result, its lines and its advice.
#include <gtest/gtest.h>

#include <cerrno>

#include "check/core/dialup_test.h"
#include "check/core/pppd_dialer.h"
#include "tests/check/adapter_rows.h"
#include "tests/check/recording_report.h"

namespace ratimo::check {
namespace {

using namespace std::chrono_literals;

// Three rows: an Ethernet adapter that is usable, a virtual Ethernet bridge, and a wlan0 without
// the Ethernet flag; the tests below build both the PPPoE devices and DslCapable's verdicts from
// it.
AdapterTable Adapters() {
  AdapterTable table;
  table.rows = {test::Row("eth0", "Orvel DSL Adapter", adapter_flags::kEthernet | adapter_flags::kUsable),
                test::Row("br0", "br0", adapter_flags::kEthernet | adapter_flags::kVirtual),
                test::Row("wlan0", "wlan0", 0)};
  return table;
}

// pppd path, plugin name and kernel support; kernel support is false here and devices are still
// offered, so it is neither of the two things PppoeDevices requires.
const PppoeSupport kDialer{"/usr/sbin/pppd", "pppoe.so", false};

// Each row with kEthernet gives one PPPoE device; the name shows the description and adds "(eth0)"
// only where the description differs from the interface, so br0 gets just "PPPoE über br0".
TEST(DialUpDevices, OnePppoeDevicePerActiveEthernetAdapterWhenPppdCanDialIt) {
  const auto table = Adapters();
  const std::vector<DialUpDevice> expected{{"PPPoE", "PPPoE über Orvel DSL Adapter (eth0)", "eth0"},
                                           {"PPPoE", "PPPoE über br0", "br0"}};
  EXPECT_EQ(PppoeDevices(table, kDialer), expected);
  // Without a plugin or without pppd nothing is offered, even with kernel support set.
  EXPECT_TRUE(PppoeDevices(table, {"/usr/sbin/pppd", "", true}).empty()) << "no plugin";
  EXPECT_TRUE(PppoeDevices(table, {"", "pppoe.so", true}).empty()) << "no pppd";

  // A PPPoE or ADSL type is DSL-capable whatever its name, and so are the two modem names listed;
  // a plain modem called "Analogmodem" is not.
  const std::pair<DialUpDevice, bool> capable[] = {
      {{"PPPoE", "PPPoE über br0", "br0"}, true},
      {{"ADSL", "Modem", ""}, true},
      {{"modem", "USB Ethernet Link", ""}, true},
      {{"modem", "Orvel DSL Adapter #2", ""}, true},  // named after a usable adapter
      {{"modem", "Analogmodem", ""}, false},
  };
  for (const auto& [device, dsl] : capable) EXPECT_EQ(DslCapable(device, table), dsl) << device.name;
}

TEST(DialUpDevices, FoundDevicesPassWithoutAnyTheStepEndsWithK5000) {
  struct Case {
    const char* name;
    bool pppd;
    std::vector<DialUpDevice> found;
    StartOptions options;
    std::vector<std::string> lines;
    std::string code;
  };
  // With driver profile 1, a device of another driver still passes, but is reported with "I:"
  // instead of "OK:".
  StartOptions kProfile1;
  kProfile1.driverProfile = 1;
  kProfile1.bindingCheck = true;
  const DialUpDevice eth0{"PPPoE", "PPPoE über Orvel DSL Adapter (eth0)", "eth0"};
  const DialUpDevice modem{"modem", "Analogmodem", "ttyS0"};
  const std::string header = "H: Test der DSL-Konfiguration des PC's ...";
  const std::string none = "E: kein Orvel fähiges DFÜ-Gerät vorhanden!";
  // Without pppd the step adds the RAS line before the "none" line; a found list holding only a
  // non-DSL modem ends the same way, with K5000.
  const Case cases[] = {
      {"pppd missing", false, {}, {}, {header, "E: Die RAS-Schnittstelle ist nicht installiert!", none}, "K5000"},
      {"no DSL device", true, {modem}, {}, {header, none}, "K5000"},
      {"a device", true, {eth0, modem}, {}, {header, "OK: Orvel fähiges DFÜ-Gerät \"" + eth0.name + "\" vorhanden!"}, ""},
      {"a device the profile names", true, {eth0}, kProfile1,
       {header, "OK: Orvel fähiges DFÜ-Gerät \"" + eth0.name + "\" vorhanden!"}, ""},
      {"a device of another driver", true, {{"PPPoE", "DSL-Modem X", "x0"}}, kProfile1,
       {header, "I: Orvel fähiges DFÜ-Gerät \"DSL-Modem X\" vorhanden!"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = Adapters();
    test::RecordingReport report;
    const auto result = RunDialUpDevices(table, c.pppd, c.found, {}, c.options, report);
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(report.error.Code(), c.code);
    EXPECT_EQ(result.passed, c.code.empty());
    ASSERT_FALSE(result.evaluation.empty());
    if (result.passed) {
      EXPECT_EQ(result.evaluation[0].text, "Es wurde mindestens ein DSL-fähiges DFÜ-Gerät gefunden.");
      // The result keeps the DSL-capable devices only: in the two-device case the analog modem,
      // which DslCapable rejects above, is dropped, so 2 found give 1.
      EXPECT_EQ(result.devices.size(), c.found.size() - (c.found.size() > 1 ? 1 : 0));
    } else {
      // On failure the message about the missing device is the second evaluation entry, not the
      // first.
      EXPECT_EQ(result.evaluation[1].text, "Es wurde kein DSL-fähiges DFÜ-Gerät gefunden!");
      EXPECT_EQ(report.error.Text(),
                "Lokaler Fehler in der PC-Konfiguration.\nInstallieren Sie die aktuelle Onvia Software oder einen PPP "
                "over Ethernet Treiber bzw. Orvel Adapter.");
    }
  }
}

// A dial-up service that goes through the states it is given and ends with its error, or
// stays connected until it is hung up.
class ScriptedDialer final : public IDialer {
 public:
  // The states Dial replays through the callback, in order, before it returns `error`.
  std::vector<int> states;
  int error = 0;
  // Returned by CreateEntry; any nonzero value leaves no entry behind.
  int entryError = 0;
  // True between a successful CreateEntry and DeleteEntry; Dial expects it set, which checks that
  // the entry is made before the dial and removed afterwards.
  bool entryExists = false;
  int hangUps = 0;
  int dials = 0;

  // The test step must dial with the entry name "DSLCheck", the fixed test account and a password
  // of nine characters.
  int CreateEntry(const DialEntry& entry) override {
    EXPECT_EQ(entry.name, "DSLCheck");
    EXPECT_EQ(entry.user, "teb-zqluf/896905");
    EXPECT_EQ(entry.password.size(), 9u);
    entryExists = entryError == 0;
    return entryError;
  }
  // The dial is synchronous, so a HangUp made from the state callback has already been counted
  // when the connected case returns kUserDisconnected.
  int Dial(const std::function<void(int)>& state) override {
    EXPECT_TRUE(entryExists);
    ++dials;
    for (int s : states) state(s);
    if (!states.empty() && states.back() == dial_state::kConnected)
      return hangUps > 0 ? dial_error::kUserDisconnected : 0;  // a connection the test left up ends never
    return error;
  }
  void HangUp() override { ++hangUps; }
  void DeleteEntry() override { entryExists = false; }
};

TEST(DialUpTest, ADialPassesOnceItReachesTheAuthenticationAndFailsWithTheAdviceOfItsError) {
  using namespace dial_state;
  // A full run up to the start of the authentication; in the first two cases the dial then ends
  // with an error and still passes.
  const std::vector<int> toAuth{kOpenPort, kPortOpened, kConnectDevice, kDeviceConnected, kAllDevicesConnected,
                                kAuthenticate};
  struct Case {
    const char* name;
    std::vector<int> states;
    int error;
    bool passed;
    std::vector<std::string> tail;  // the lines after the dial's own states
  };
  const std::string device = "PPPoE über Orvel DSL Adapter (eth0)";
  const std::string advice = "I: Bitte überprüfen Sie Ihre Orvel Zugangssoftware, ggf. sollten Sie diese neu installieren.";
  const std::string provider =
      "C: Bei Problemen mit der Orvel Zugangssoftware wenden Sie sich bitte an Ihren Internet Provider.";
  const std::string passedLines[] = {
      "OK: *** Der Orvel-Installationstest ist hiermit erfolgreich abgeschlossen! ***",
      "I: Falls dennoch Einwahlprobleme bestehen, überprüfen Sie bitte Ihre Verbindungsdaten",
      "C: einschliesslich Ihres Kennwortes oder wenden sich direkt an Ihren Internet-Provider."};
  // Whether a case passes depends on the states reached, not only on the error: a refused login
  // passes, while kDeviceConnected after kAuthenticate fails the step, and so does ending without
  // any error before the authentication.
  const Case cases[] = {
      {"refused login",
       toAuth,
       dial_error::kAuthenticationFailure,
       true,
       {"I: Authentifizierung: Benutzername oder Kennwort wurden von der Gegenstelle abgelehnt.",
        "OK: Test über DFÜ-Netzwerk beendet.", "page OK: erfolgreicher Verbindungsaufbau über \"" + device + "\"",
        passedLines[0], passedLines[1], passedLines[2]}},
      {"session ended during the login",
       toAuth,
       dial_error::kRemoteDisconnected,
       true,
       {"I: Authentifizierung: Die Verbindung wurde von der Gegenstelle getrennt.",
        "OK: Test über DFÜ-Netzwerk beendet.", "page OK: erfolgreicher Verbindungsaufbau über \"" + device + "\"",
        passedLines[0], passedLines[1], passedLines[2]}},
      {"connected",
       {kOpenPort, kConnectDevice, kDeviceConnected, kAuthenticate, kAuthenticated, kConnected},
       0,
       true,
       {"I: Authentifizierungsprozess gestartet", "OK: Test über DFÜ-Netzwerk beendet.",
        "page OK: erfolgreicher Verbindungsaufbau über \"" + device + "\"", passedLines[0], passedLines[1],
        passedLines[2]}},
      {"no concentrator",
       {kOpenPort, kPortOpened, kConnectDevice},
       dial_error::kNoAnswer,
       false,
       {"E: Starte Verbindungsaufbau mit \"" + device + "\": Die Gegenstelle antwortet nicht.",
        "page E: Verbindungsaufbau über \"" + device + "\" nicht erfolgreich!",
        "E: Die DFÜ-Testverbindung ist gescheitert!", advice, provider}},
      {"device not available",
       {kOpenPort},
       dial_error::kPortNotAvailable,
       false,
       {"E: Öffne Port zu DFÜ-Gerät \"" + device +
            "\": Das DFÜ-Gerät ist bereits in Gebrauch oder nicht für ausgehende Verbindungen eingerichtet.",
        "page E: Verbindungsaufbau über \"" + device + "\" nicht erfolgreich!",
        "E: Die DFÜ-Testverbindung ist gescheitert!", "E: Überprüfen Sie die Installation Ihres Orvel Adapters!",
        "E: Hinweis: Der Orvel Adapter (oder Protokoll) muss an den Netzwerkadapter gebunden sein.", advice, provider}},
      {"port in use",
       {kOpenPort},
       dial_error::kPortAlreadyOpen,
       false,
       {"E: Öffne Port zu DFÜ-Gerät \"" + device + "\": Der Anschluss ist bereits geöffnet.",
        "page E: Verbindungsaufbau über \"" + device + "\" nicht erfolgreich!",
        "E: Die DFÜ-Testverbindung ist gescheitert!",
        "E: Schließen Sie eine evtl. bestehende DFÜ-Verbindung oder starten Sie den Rechner neu!", advice, provider}},
      {"a new session after the login started",
       {kOpenPort, kAuthenticate, kDeviceConnected},
       dial_error::kLinkControlTerminated,
       false,
       {"E: Gerät \"" + device + "\"verbunden: Das PPP-Verbindungssteuerungsprotokoll wurde beendet.",
        "page E: Verbindungsaufbau über \"" + device + "\" nicht erfolgreich!",
        "E: Die DFÜ-Testverbindung ist gescheitert!", advice, provider}},
      {"gone without an error",
       {kOpenPort, kConnectDevice},
       0,
       false,
       {"I: Testverbindung mit DFÜ-Gerät \"" + device + "\" gescheitert!",
        "page E: Verbindungsaufbau über \"" + device + "\" nicht erfolgreich!",
        "E: Die DFÜ-Testverbindung ist gescheitert!", advice, provider}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialer dialer;
    dialer.states = c.states;
    dialer.error = c.error;
    test::RecordingReport report;
    const std::atomic<bool> quit{false};
    // One PPPoE device on eth0; a null pause function, since a single device needs no pause
    // between dials.
    const auto result = RunDialUpTest({{"PPPoE", device, "eth0"}}, {dialer, report, quit, nullptr});
    EXPECT_EQ(result.passed, c.passed);
    // The log is shown exactly when the step fails, and a failure always carries K6000.
    EXPECT_EQ(result.showLog, !c.passed);
    EXPECT_EQ(report.error.Code(), c.passed ? "" : "K6000");
    EXPECT_FALSE(dialer.entryExists) << "the temporary entry is removed";
    const bool connected = c.states.back() == kConnected;
    // Only a dial that ended connected is hung up; failed dials get no HangUp.
    EXPECT_EQ(dialer.hangUps, connected ? 1 : 0) << "a connection is hung up, nothing else";
    ASSERT_GE(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[0], "H: Starte Verbindungsaufbau mit Orvel DFÜ-Geräten...");
    EXPECT_EQ(report.lines[1], "H: Teste DFÜ-Verbindung mit Gerät '" + device + "' (Typ 'PPPoE') !");
    EXPECT_EQ(report.lines[2], "I: Wähle mit Gerät '" + device + "'  ...");
    // One line per state but the authentication's first, which has no text.
    std::size_t shown = 0;
    // For example "connected" has six states, one of them kAuthenticate, so it shows 5 lines, 4
    // after the connected line moves to the tail: 3 + 4 + 6 tail lines = 13.
    for (int s : c.states) shown += s == kAuthenticate ? 0 : 1;
    if (connected) --shown;  // the connected state's line is part of the tail
    ASSERT_EQ(report.lines.size(), 3 + shown + c.tail.size());
    EXPECT_EQ(std::vector<std::string>(report.lines.end() - c.tail.size(), report.lines.end()), c.tail);
  }
}

// Both devices fail, so both are dialled, with one 1000 ms pause between them and none after the
// last.
TEST(DialUpTest, EveryDeviceIsDialledAndOneThatPassesIsEnough) {
  ScriptedDialer dialer;
  dialer.states = {dial_state::kOpenPort, dial_state::kConnectDevice};
  dialer.error = dial_error::kNoAnswer;
  test::RecordingReport report;
  std::vector<std::chrono::milliseconds> pauses;
  const std::atomic<bool> quit{false};
  const std::vector<DialUpDevice> devices{{"PPPoE", "PPPoE über eth0", "eth0"}, {"PPPoE", "PPPoE über eth1", "eth1"}};
  auto result = RunDialUpTest(devices, {dialer, report, quit, [&](auto pause) { pauses.push_back(pause); }});
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.lastError, dial_error::kNoAnswer);
  EXPECT_EQ(dialer.dials, 2);
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{1000ms});

  // An entry that cannot be made: its error, and the next device is dialled.
  dialer.entryError = EACCES;
  test::RecordingReport refused;
  result = RunDialUpTest({devices[0]}, {dialer, refused, quit, [&](auto pause) { pauses.push_back(pause); }});
  EXPECT_FALSE(result.passed);
  const std::vector<std::string> lines{"H: Starte Verbindungsaufbau mit Orvel DFÜ-Geräten...",
                                       "H: Teste DFÜ-Verbindung mit Gerät 'PPPoE über eth0' (Typ 'PPPoE') !",
                                       "E: DFÜ-Verbindung konnte nicht erstellt werden!",
                                       "E: Fehler 0xD - Zugriff verweigert.",
                                       "page E: Verbindungsaufbau über \"PPPoE über eth0\" nicht erfolgreich!"};
  EXPECT_EQ(std::vector<std::string>(refused.lines.begin(), refused.lines.begin() + 5), lines);
  EXPECT_EQ(pauses.back(), 500ms);

  // The wizard ends: no further device.
  const std::atomic<bool> ending{true};
  dialer.entryError = 0;
  dialer.dials = 0;
  test::RecordingReport quitting;
  RunDialUpTest(devices, {dialer, quitting, ending, nullptr});
  EXPECT_EQ(dialer.dials, 0);
}

TEST(PppdDialer, ExitStatusesAndLogLinesBecomeTheServicesErrorsAndStates) {
  // Known pppd exit statuses map to dial errors; status 3 keeps the errno EPERM, and an unknown
  // status is offset by 0x10000, so 77 becomes 65613.
  const std::pair<int, int> exits[] = {
      {0, 0},
      {1, dial_error::kDeviceFailure},
      {2, dial_error::kPortNotAvailable},
      {3, EPERM},
      {4, dial_error::kPortNotAvailable},
      {5, dial_error::kUserDisconnected},
      {6, dial_error::kPortAlreadyOpen},
      {7, dial_error::kPortNotAvailable},
      {8, dial_error::kNoAnswer},
      {10, dial_error::kLinkControlTerminated},
      {16, dial_error::kRemoteDisconnected},
      {19, dial_error::kAuthenticationFailure},
      {77, 0x10000 + 77},
  };
  for (const auto& [status, error] : exits) EXPECT_EQ(DialErrorForPppdExit(status), error) << status;
  // An unknown error is shown in both hex and decimal: 0x10000 + 77 is 0x1004D, 65613.
  EXPECT_EQ(DialErrorText(0x10000 + 77), "Unbekannter Fehler (0x1004D, 65613)");

  // Lines as pppd 2.4.9 with its PPPoE plugin writes them.
  const std::pair<const char*, int> lines[] = {
      {"Plugin pppoe.so loaded.", -1},
      {"PPP session is 1", dial_state::kDeviceConnected},
      {"Connected to 02:00:00:00:00:02 via interface vec0", -1},
      {"Connect: ppp0 <--> vec0", dial_state::kAllDevicesConnected},
      {"sent [PAP AuthReq id=0x1 user=\"teb-zqluf/896905\" password=<hidden>]", dial_state::kAuthenticate},
      {"rcvd [CHAP Challenge id=0x1 <5c1e>, name = \"isp\"]", dial_state::kAuthenticate},
      {"PAP authentication failed", dial_state::kAuthenticate},
      {"PAP authentication succeeded", dial_state::kAuthenticated},
      {"local  IP address 10.64.0.2", dial_state::kConnected},
      {"remote IP address 10.64.0.1", -1},
  };
  for (const auto& [line, state] : lines) EXPECT_EQ(DialStateForPppdLine(line), state) << line;
}

}  // namespace
}  // namespace ratimo::check
