// The wizard's windows on a desktop: a whole run that passes against the user-mode-linux
// concentrator, and a run on a PC without any network adapter that ends with the log window
// and the decisive code. Every page and dialog is kept as a screenshot in the test's output.
#include <gtest/gtest.h>

#include <fstream>

#include "common/registry_keys.h"
#include "tests/check/wizard_desktop.h"

namespace ratimo::check {
namespace {

const std::string kTitle = "Orvel Installations- und Funktionstest";

using Wizard = test::WizardDesktop;

TEST_F(Wizard, AWholeRunThatPassesEndsWithoutALog) {
  StartConcentrator(TestAccountA().password);
  StartWizard(*near_);
  const std::string sheet = WaitForWindow(kTitle);
  Screenshot(sheet, "page0_intro.png");

  Next(sheet);
  WaitForLog("K1001: ");
  Screenshot(sheet, "page1_adapters.png");

  Next(sheet);
  // The test page reaches the desktop once the step has ended.
  waitFor([&] { return !Opened().empty(); }, "test page on the desktop");
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], (root() / "home/root/.cache/ratimo/downloads/index.htm").string());
  EXPECT_NE(Log().find("OK     :        Orvel Verbindungstest erfolgreich!"), std::string::npos);
  Screenshot(sheet, "page2_access.png");

  // The update information asks for the line configuration: its rates are stored.
  Next(sheet);
  WaitForLineConfig();
  EXPECT_EQ(Dword(keys::kMain, "US"), 192u);
  EXPECT_EQ(Dword(keys::kMain, "FP"), 1u);
  Screenshot(sheet, "page3_line_config.png");

  // The chain goes on as the update information says, then this PC's dial-up devices and the
  // test dial through each (pppd here is the stand-in: the concentrator refuses the dummy login,
  // which passes), and Finish ends the wizard.
  const std::pair<const char*, const char*> later[] = {
      // The update information lists no provider: step 4 says so and lets the chain go on.
      {"nennen keinen Internet Provider", "page4_no_providers.png"},
      {"Orvel f\xE4higes DF\xDC-Ger\xE4t \"PPPoE \xFC" "ber Orvel DSL Adapter (eth0)\" vorhanden!", "page6_devices.png"},
      {"*** Der Orvel-Installationstest ist hiermit erfolgreich abgeschlossen! ***", "page7_dialup.png"},
  };
  for (const auto& [line, picture] : later) {
    Next(sheet);
    WaitForLog(line);
    Screenshot(sheet, picture);
  }
  WaitForDefaultButton(sheet);
  Keys(sheet, "alt+p");
  // The update information asks for the report without a question: it goes at once, the code
  // line empty, the log as it is on disk.
  const std::string upload = WaitForWindow("Orvel Ratimo");
  waitFor([&] { return rig().posts("isp").size() == 1u; }, "the report on the server");
  Screenshot(upload, "upload.png");
  KeysUntilGone(upload, "Return");
  waitFor([&] { return Dword(keys::kCheckConfiguration, "LastCrashed") == 0u; }, "normal end");
  const auto posts = rig().posts("isp");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "\r\n" + Log());
  EXPECT_EQ(Log().find("Ermittelter Fehlerwert"), std::string::npos);
  EXPECT_EQ(Text(keys::kCheck, "LastPath"), std::string(ORVELCHECK));
  EXPECT_EQ(Text(keys::kCheck, "CmdLine"), "");
}

// Step 4 with a provider that takes only the user's own data: the data dialog refuses an empty
// name, then the login with the entered data passes.
TEST_F(Wizard, TheProviderLoginWithTheUsersOwnData) {
  StartConcentrator(TestAccountA().password, {"--account", "xkunde@onvia:richtig"});
  // The installed suite is older than the update information's: step 2 offers the update, the
  // user declines.
  ASSERT_EQ(Registry::OpenDefault()->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Dword(1)), REG_OK);
  WriteUpdateInfo("zqupdate.ini",
                  "[Version]\r\nBuild=2\r\nNotes=Neu\r\n<Neu>\r\n{\\rtf1 Schnellere Anzeige der \\'dcbertragung}\r\n<\\Neu>\r\n[Options]\r\nTestFlags=0\r\n[ISPs]\r\nOnvia Privat=1\r\nOnvia=1\r\n"
                  "[Onvia Privat]\r\nIDx=1\r\nFlags=289\r\nPrefix=x\r\nSuffix=@onvia\r\nHint=Hilfe\r\n"
                  "[Onvia]\r\nIDx=2\r\nUserID=test@onvia\r\nPassword=geheim\r\nFlags=1\r\n"
                  "<Hilfe>\r\n{\\rtf1 Ihren Benutzernamen finden Sie in Ihren Vertragsunterlagen\\par "
                  "(ohne \\'84x\\'93 und \\'84@onvia\\'93).}\r\n<\\Hilfe>\r\n");
  StartWizard(*near_);
  const std::string sheet = WaitForWindow(kTitle);
  Next(sheet);
  WaitForLog("K1001: ");
  Next(sheet);
  const std::string hint = WaitForWindow("Orvel Ratimo Update Hinweis");
  Screenshot(hint, "update_hint.png");
  Keys(hint, "alt+n");
  WaitForLog("Orvel Verbindungstest erfolgreich!");
  EXPECT_EQ(Log().find("Update-Datei"), std::string::npos) << "declined: nothing downloaded";
  Next(sheet);
  // The first provider is chosen, its own data forced: the test asks for them first.
  const std::string dataTitle = "Persönliche Zugangsdaten für \"Onvia Privat\"";
  Screenshot(sheet, "page4_provider.png");
  Keys(sheet, "alt+s");
  const std::string dialog = WaitForWindow(dataTitle);
  Screenshot(dialog, "user_data.png");
  Keys(dialog, "Return");
  const std::string refusal = WaitForWindow(dataTitle, {dialog});
  Screenshot(refusal, "user_data_refused.png");
  Keys(refusal, "Return");
  WaitForGone(refusal);
  Type(dialog, "kunde");
  Keys(dialog, "Tab");
  Type(dialog, "richtig");
  Keys(dialog, "Return");
  WaitForLog("I3021: Anmeldung mit Benutzerkennung erfolgreich.");
  WaitForLog("Orvel Verbindungstest zum Internet Provider \"Onvia Privat\" erfolgreich!");
  Screenshot(sheet, "page4_passed.png");
  EXPECT_EQ(Log().find("I3020"), std::string::npos) << "PAP alone: no CHAP run";
}

// Started with a driver profile: after step 4 the profile's protocol bindings, here a pppd peer
// of the user's on the adapter that passed the access test.
TEST_F(Wizard, WithADriverProfileTheBindingsOfItsProtocolAreChecked) {
  StartConcentrator(TestAccountA().password);
  // The update information asks for the line configuration and to offer the report's upload.
  WriteUpdateInfo("zqupdate.ini", "[Version]\r\nBuild=1\r\n[Options]\r\nTestFlags=7\r\n");
  std::filesystem::create_directories(root() / "etc/ppp/peers");
  std::ofstream(root() / "etc/ppp/peers/dsl") << "plugin rp-pppoe.so\nnic-eth0\nuser \"ich@provider\"\n";
  StartWizard(*near_, {"/p1"});
  const std::string sheet = WaitForWindow(kTitle);
  Next(sheet);
  WaitForLog("K1001: ");
  Next(sheet);
  WaitForLog("Orvel Verbindungstest erfolgreich!");
  Next(sheet);
  WaitForLineConfig();
  Next(sheet);
  WaitForLog("nennen keinen Internet Provider");
  Next(sheet);
  WaitForLog("OK     :        Das \"Orvel PPPoE Protokoll\" ist an eine aktive Ethernet-Netzwerkkarte gebunden, welche "
             "den PPP over Ethernet Test bestanden hat!");
  EXPECT_NE(Log().find("OK     :        Aktive Bindung von \"Orvel PPPoE Protokoll\" an \"Orvel DSL Adapter\"."),
            std::string::npos);
  Screenshot(sheet, "page5_bindings.png");
  Next(sheet);
  WaitForLog("Test der DSL-Konfiguration des PC's ...");
  Keys(sheet, "alt+b");
  // Quitting offers the report; declined, nothing is sent.
  const std::string offer = WaitForWindow(kTitle, {sheet});
  Screenshot(offer, "upload_offer.png");
  Keys(offer, "alt+n");
  waitFor([&] { return Dword(keys::kCheckConfiguration, "LastCrashed") == 0u; }, "normal end");
  EXPECT_TRUE(rig().posts("isp").empty());
  EXPECT_EQ(Log().find("Ermittelter Fehlerwert"), std::string::npos);
}

// No concentrator answers: the discovery's waits keep the access test running while the user
// quits. The wizard asks first, then stops the test and ends in order.
TEST_F(Wizard, QuittingDuringTheAccessTestStopsItFirst) {
  StartWizard(*near_);
  const std::string sheet = WaitForWindow(kTitle);
  Next(sheet);
  WaitForLog("K1001: ");
  Next(sheet);
  WaitForLog("Orvel Test mit \"Orvel DSL Adapter\"");
  Screenshot(sheet, "page2_running.png");
  Keys(sheet, "alt+b");
  const std::string question = WaitForWindow(kTitle, {sheet});
  Screenshot(question, "quit_question.png");
  Keys(question, "alt+j");
  waitFor([&] { return Dword(keys::kCheckConfiguration, "LastCrashed") == 0u; }, "normal end");
  EXPECT_EQ(Log().find("Orvel Verbindungstest"), std::string::npos) << "the test never ended on its own";
}

TEST_F(Wizard, WithoutAnAdapterFinishShowsTheLogAndTheCode) {
  const auto empty = rig().netns("empty");
  // The run before crashed: the wizard offers its log first.
  ASSERT_EQ(Registry::OpenDefault()->SetValue(RegRoot::HKLM, keys::kCheckConfiguration, "LastCrashed",
                                              RegValue::Dword(1)),
            REG_OK);
  StartWizard(empty);
  const std::string question = WaitForWindow(kTitle);
  Screenshot(question, "crash_question.png");
  Keys(question, "alt+n");
  const std::string sheet = WaitForWindow(kTitle, {question});
  Screenshot(sheet, "page0_intro.png");

  Keys(sheet, "alt+i");
  const std::string about = WaitForWindow("Info über OrvelCheck");
  Screenshot(about, "about.png");
  Keys(about, "Return");
  WaitForGone(about);
  Keys(sheet, "alt+h");
  const std::string help = WaitForWindow(kTitle, {sheet});
  Screenshot(help, "help.png");
  Keys(help, "Return");
  WaitForGone(help);

  Next(sheet);
  WaitForLog("K1000: ");
  Screenshot(sheet, "page1_no_adapter.png");
  WaitForDefaultButton(sheet);
  Keys(sheet, "alt+p");
  const std::string code = WaitForWindow("Fehlercode");
  Screenshot(code, "error_code.png");
  EXPECT_NE(Log().find("Fehler :        ******* Ermittelter Fehlerwert: \"K1000\" *******"), std::string::npos);
  EXPECT_NE(Log().find("Bitte \xFC" "berpr\xFC" "fen Sie die PC-Konfiguration."), std::string::npos);
  Keys(code, "Return");
  WaitForGone(code);
  const std::string log = WaitForWindow(kTitle, {question, sheet, help});
  Screenshot(log, "log_window.png");

  // A second start only brings the first to the front.
  const auto second = RunWizard(empty);
  EXPECT_EQ(second.status, 0) << second.err;

  Keys(log, "alt+b");
  waitFor([&] { return Dword(keys::kCheckConfiguration, "LastCrashed") == 0u; }, "normal end");
  const auto place = Registry::OpenDefault()->GetValue(
      RegRoot::HKLM, std::string(keys::kCheckConfiguration) + "\\View", "WindowPosition");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->data.size(), 16u);
}

// No concentrator answers: the access test fails before any login, the chain goes on to the
// questions, answered with keys alone, and Finish there decides with them.
TEST_F(Wizard, AFailedAccessTestEndsWithTheQuestionsCode) {
  StartWizard(*near_);
  const std::string sheet = WaitForWindow(kTitle);
  Next(sheet);
  WaitForLog("K1001: ");
  Next(sheet);
  WaitForLog("Orvel Verbindungstest gescheitert!");
  Next(sheet);
  // The list has the keyboard: a question is picked with the arrows, its answer with Tab and
  // Space (a click without a mnemonic's delay, so the next key finds the answer given).
  Keys(sheet, "Home Tab space");           // 1: "Nein, erstmalige Inbetriebnahme" opens question 2
  Keys(sheet, "Down Down Tab Tab space");  // 3: "Nein", installed by the user
  Keys(sheet, "Down Tab Tab Tab space");   // 4: "Keine Angabe"
  Keys(sheet, "Down Down Tab Tab space");  // 6: "Nein", not directly connected; 5 stays open
  Keys(sheet, "Up Up Up Up Tab");          // 2: the date, typed into its field
  Type(sheet, "01012099");
  Screenshot(sheet, "questions_answered.png");
  Keys(sheet, "alt+p");
  // A question left open: the wizard asks before it goes on.
  const std::string open = WaitForWindow(kTitle, {sheet});
  Screenshot(open, "questions_open.png");
  Keys(open, "alt+j");
  const std::string code = WaitForWindow("Fehlercode");
  Screenshot(code, "error_code_questions.png");
  // The answers in the log, readable and as the backup; the router's answer (priority 3) beats the
  // provision date, which decides only where nothing else does.
  const std::string log = Log();
  const std::string separator(78, '=');
  for (const char* line : {
           "Fehler : K2000: Bereitstellungstermin [01.01.2099] noch nicht erreicht\n",
           "Info   : K2021: Selbstmontage\n",
           "Info   : T0011: Zur Funktion des Telefon-/ISDN-Anschlusses (mit Orvel) wurde keine Angabe gemacht.\n",
           "Fehler : K2050: PC ist nicht direkt mit dem Orvel Modem verbunden.\n",
           "Q01    :        Konnten Sie \xFC" "ber diesen Orvel Anschluss schon jemals eine Internetverbindung "
           "herstellen?=Nein, erstmalige Inbetriebnahme\n\n"
           "Q02    :        Bei erstmaliger Inbetriebnahme: F\xFCr wann wurde Ihnen die Bereitstellung von Orvel "
           "verbindlich zugesagt?=01.01.2099\n\n"
           "Q03    :        Wurde Orvel durch den Telvana-Service installiert?=Nein\n\n"
           "Q04    :        Ist Ihr Telefon-/ISDN-Anschluss (mit Orvel) f\xFCr Telefongespr\xE4" "che funktionsf\xE4hig?"
           "=Keine Angabe\n\n"
           "Q06    :        Ist dieser PC direkt mit dem Orvel Modem verbunden?=Nein\n\n",
           "Fehler :        ******* Ermittelter Fehlerwert: \"K2050\" *******"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("Q05"), std::string::npos) << "an open question has no answer to back up";
  Keys(code, "Return");
  WaitForGone(code);
  const std::string logWindow = WaitForWindow(kTitle, {sheet});
  Keys(logWindow, "alt+b");
  waitFor([&] { return Dword(keys::kCheckConfiguration, "LastCrashed") == 0u; }, "normal end");
}

}  // namespace
}  // namespace ratimo::check
