// Step 6 through pppd against the rig's concentrator. The host kernel has no PPP, so the step
// runs in the user-mode-linux client guest (check_dial_guest) and dials the user-mode-linux
// concentrator on the other end of a veth pair; the judging happens here.
#include <gmock/gmock.h>

#include <fstream>

#include "check/core/advice.h"
#include "check/core/dialer.h"
#include "tests/dialup/facts.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::check {
namespace {

using ::testing::Contains;
using ::testing::Not;

const std::string kAccount = DialEntry().user;

class DialThroughPppd : public rig::RigTest {
 protected:
  struct Outcome {
    dialup::Facts facts;
    std::vector<std::string> lines;
  };

  // Dials from the client guest; with a password, the concentrator knows the test's account
  // with it; without, there is no concentrator at all. `asUser`: as a plain user of group dip,
  // through the peer the binding repair writes; else as root with everything in the entry.
  Outcome Dial(const std::optional<std::string>& concentratorPassword, bool asUser = false) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory does not fit below a user-mode-linux process's end.
    return {};
#endif
    auto near = rig().netns("near");
    auto far = rig().netns("far");
    rig().veth(near, "eth0", far, "eth0");
    if (concentratorPassword)
      rig().pppPeer("isp", far, "eth0", {"--auth", "pap", "--account", kAccount + ":" + *concentratorPassword});
    std::vector<std::string> program = {CHECK_DIAL_GUEST, "vec0"};
    if (asUser) program.push_back("--as-user");
    const auto run = rig().pppClient("dial", near, "eth0", {"--timeout", "120"}, program);
    Outcome outcome{dialup::Facts::Read(run.folder / "result.txt"), {}};
    std::ifstream in(run.folder / "report.txt");
    for (std::string line; std::getline(in, line);) outcome.lines.push_back(line);
    std::ofstream(outputDir() / "report.txt") << [&] {
      std::string all;
      for (const auto& line : outcome.lines) all += line + "\n";
      return all;
    }();
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(outcome.facts.Number("done"), 1) << run.console;
    // The temporary entry: private while it exists, gone afterwards.
    EXPECT_EQ(outcome.facts.Text("entry_mode"), "600");
    EXPECT_EQ(outcome.facts.Number("entry_left"), 0);
    EXPECT_EQ(outcome.facts.Number("ppp_link_after"), 0) << "the link must be gone";
    if (::testing::Test::HasFailure()) std::cerr << run.console;
    return outcome;
  }
};

const std::string kPassed = "OK: Test über DFÜ-Netzwerk beendet.";

// pppd refuses the plugin, the interface and noauth from a plain user's command line or file;
// through the repair's peer a user of group dip can test.
TEST_F(DialThroughPppd, TheTestAccountConnectsAsAPlainUserAndIsHungUpAtOnce) {
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  const auto outcome = Dial(DialEntry().password, true);
  EXPECT_THAT(outcome.facts.Number("as_user").value_or(0), ::testing::Gt(0)) << outcome.facts.Text("as_user");
  EXPECT_EQ(outcome.facts.Number("passed"), 1);
  EXPECT_EQ(outcome.facts.Text("code"), "");
  EXPECT_EQ(outcome.facts.Number("hang_ups"), 1);
  EXPECT_EQ(outcome.facts.Number("dial_error"), dial_error::kUserDisconnected) << "ended by our hang-up";
  EXPECT_THAT(outcome.lines, Contains("I: Authentifizierungsprozess gestartet"));
  EXPECT_THAT(outcome.lines, Contains(kPassed));
  EXPECT_THAT(outcome.lines, Contains("OK: *** Der Orvel-Installationstest ist hiermit erfolgreich abgeschlossen! ***"));
}

TEST_F(DialThroughPppd, ARefusedLoginHasReachedTheConcentratorAndPasses) {
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  const auto outcome = Dial("ein-anderes");
  EXPECT_EQ(outcome.facts.Number("passed"), 1);
  EXPECT_EQ(outcome.facts.Text("code"), "");
  EXPECT_EQ(outcome.facts.Number("hang_ups").value_or(0), 0);
  // The concentrator refuses and ends the session right after; on a busy machine the end can
  // reach pppd before the refusal does.
  EXPECT_THAT(outcome.facts.Number("last_error").value_or(0),
              ::testing::AnyOf(dial_error::kAuthenticationFailure, dial_error::kRemoteDisconnected));
  EXPECT_THAT(outcome.lines, Contains(kPassed));
  EXPECT_THAT(outcome.lines, Not(Contains("I: Authentifizierungsprozess gestartet")));
}

TEST_F(DialThroughPppd, WithoutAConcentratorTheStepFailsWithK6000AndItsAdvice) {
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  const auto outcome = Dial(std::nullopt);
  EXPECT_EQ(outcome.facts.Number("passed"), 0);
  EXPECT_EQ(outcome.facts.Number("last_error"), dial_error::kNoAnswer);
  EXPECT_THAT(outcome.lines, Contains("E: Starte Verbindungsaufbau mit \"PPPoE über vec0\": Die Gegenstelle antwortet nicht."));
  EXPECT_THAT(outcome.lines, Contains("E: Die DFÜ-Testverbindung ist gescheitert!"));
  ASSERT_EQ(outcome.facts.Text("code"), "K6000");
  const auto advice = AdviceFor("K6000", 0);
  ASSERT_TRUE(advice);
  EXPECT_EQ(advice->text.rfind("Es wurde ein Fehler in der Orvel Zugangssoftware festgestellt.", 0), 0u);
}

}  // namespace
}  // namespace ratimo::check
