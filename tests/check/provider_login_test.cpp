// Step 4 in `orvelcheck --batch` against pppd in the user-mode-linux concentrator: the provider
// list from the update description, its test account or the user's own data, and how the
// server's answer decides.
#include <gtest/gtest.h>

#include "tests/check/batch_process.h"
#include "tests/check/check_rig.h"

namespace ratimo::check {
namespace {

class ProviderLoginRun : public test::CheckRig {
 protected:
  void SetUp() override {
    test::CheckRig::SetUp();
    StartConcentrator(TestAccountA().password, {"--account", "test@onvia:geheim", "--account", "xkunde@onvia:richtig"});
    // No line configuration and no report: the runs show step 4 alone after the access test.
    WriteUpdateInfo("zqupdate.ini",
                    "[Version]\r\nBuild=1\r\n[Options]\r\nTestFlags=0\r\n"
                    "[ISPs]\r\nOnvia=1\r\nOnvia CHAP=1\r\nFalsch=1\r\nEigen=1\r\nWeit=1\r\n"
                    "[Onvia]\r\nIDx=1\r\nUserID=test@onvia\r\nPassword=geheim\r\nAck=1\r\nFlags=1\r\n"
                    "[Onvia CHAP]\r\nIDx=2\r\nUserID=test@onvia\r\nPassword=falsch\r\nFlags=2\r\n"
                    "[Falsch]\r\nIDx=3\r\nUserID=test@onvia\r\nPassword=falsch\r\nFlags=1\r\n"
                    "[Eigen]\r\nIDx=4\r\nFlags=291\r\nPrefix=x\r\nSuffix=@onvia\r\n"
                    "[Weit]\r\nIDx=33\r\nUserID=test@onvia\r\nPassword=geheim\r\nFlags=1\r\n");
  }
  std::filesystem::path root() const { return outputDir() / "root"; }
};

TEST_F(ProviderLoginRun, TheServersAnswerDecides) {
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
    std::string last;
  } cases[] = {
      // The preselected (first) provider: PAP with its test account, addresses asked for.
      {{},
       0,
       {"Info   :        Starte Authentisierung mit Testkennung (PAP) ...",
        "OK     : I2021: Anmeldung mit Testkennung des Internet Providers \"Onvia\" erfolgreich.",
        "OK     : I2131: IPCP: Lokale IP-Adresse ", "OK     : I2231: IPCP: Zugewiesener DNS 10.64.0.1",
        "OK     : I2001: PPP Verhandlungen erfolgreich abgeschlossen!",
        "OK     :        Orvel Verbindungstest zum Internet Provider \"Onvia\" erfolgreich!"},
       "Ergebnis: Test bestanden"},
      // pppd refuses CHAP with "Access denied": the provider's platform knew the test account.
      {{"--provider", "Onvia CHAP"},
       0,
       {"-> Servernachricht: \"Access denied\"",
        "OK     : I2021: Anmeldung mit Testkennung des Internet Providers \"Onvia CHAP\" erfolgreich."},
       "Ergebnis: Test bestanden"},
      // PAP's "Login incorrect" names no cause.
      {{"--provider", "Falsch"},
       1,
       {"Fehler : I2020: Anmeldung mit Testkennung des Internet Providers \"Falsch\" und der Option (PAP) nicht "
        "erfolgreich!",
        "Fehler :        Orvel Verbindungstest zum Internet Provider \"Falsch\" gescheitert!"},
       "Fehlerwert: I2020"},
      // The user's own data, prefix and suffix added by the program: PAP and CHAP.
      {{"--provider", "Eigen", "--user", "kunde", "--password", "richtig"},
       0,
       {"OK     : I3021: Anmeldung mit Benutzerkennung erfolgreich."},
       "Ergebnis: Test bestanden"},
      {{"--provider", "Eigen", "--user", "kunde", "--password", "verkehrt"},
       1,
       {"Fehler : I3320: Anmeldung mit Benutzerkennung nicht erfolgreich: \"Access denied\""},
       "Fehlerwert: I3320"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "preselected" : c.args[1]);
    const auto run = test::RunBatchProcess(*near_, root(), c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const auto& line : c.lines) EXPECT_TRUE(run.Has(line)) << line;
    EXPECT_EQ(run.Last(), c.last);
  }
}

// Data the dialog would refuse end the run with their reason, before any login with them.
TEST_F(ProviderLoginRun, RefusedChoicesEndTheRunWithTheirReason) {
  const struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      // Its index lies outside the mask's 32 bits: not listed with a mask.
      {{"/m1", "--provider", "Weit"}, "Der Internet Provider \"Weit\" steht nicht in der Liste."},
      // Prefix and suffix added, the name is longer than the probe takes.
      {{"--provider", "Eigen", "--user", std::string(121, 'k'), "--password", "richtig"},
       "Der Benutzername ist zu lang, erlaubt sind höchstens 127 Zeichen."},
      {{"--provider", "Eigen"}, "Bitte geben Sie einen Benutzernamen ein."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto run = test::RunBatchProcess(*near_, root(), c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(run.Has("Starte Internet Provider Test...")) << "no login with refused data";
  }
}

}  // namespace
}  // namespace ratimo::check
