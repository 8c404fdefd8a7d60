// How the wizard is started, from what the registry and the program folders hold.
#include <gtest/gtest.h>

#include <fstream>

#include "common/network_mode.h"
#include "common/registry_keys.h"
#include "tests/service/service_test_support.h"
#include "ui/core/failed_dial.h"
#include "ui/core/wizard_command.h"

namespace ratimo::ui {
namespace {

void Touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n";
}

// The rows require the following. The recorded LastPath runs with its CmdLine split at blanks.
// Orvel_Business always gets just "/p2". For Orvel only the first "/p2" is dropped. Blanks around
// the path are trimmed. Without the recorded program, "orvelcheck" beside this program runs with
// no arguments. Orvel_Satellite never uses these values.
TEST(WizardCommand, TableOfRecordedRunsProductsAndInstalledPrograms) {
  test::TempFolder folder;
  const auto own = folder.path() / "bin";
  const auto recorded = (folder.path() / "opt" / "orvelcheck").string();
  struct Case {
    const char* name;
    std::int32_t product;
    std::string lastPath, cmdLine;
    bool recordedExists, besideExists;
    std::optional<WizardCommand> want;
  };
  const std::optional<WizardCommand> none;
  const Case cases[] = {
      {"recorded run with its arguments", Orvel, recorded, "/s /m1F", true, false, WizardCommand{recorded, {"/s", "/m1F"}}},
      {"business line: /p2 whatever was recorded", Orvel_Business, recorded, "/s /x", true, false,
       WizardCommand{recorded, {"/p2"}}},
      {"first /p2 removed", Orvel, recorded, "/p2 /x", true, false, WizardCommand{recorded, {"/x"}}},
      {"only the first /p2", Orvel, recorded, "/p2 /p2", true, false, WizardCommand{recorded, {"/p2"}}},
      {"path with blanks around", Orvel, "  " + recorded + "  ", "", true, false, WizardCommand{recorded, {}}},
      {"recorded program gone: the one beside", Orvel, recorded, "/s", false, true,
       WizardCommand{(own / "orvelcheck").string(), {}}},
      {"nothing recorded: the one beside", Orvel_Business, "", "", false, true,
       WizardCommand{(own / "orvelcheck").string(), {}}},
      {"nothing anywhere", Orvel, recorded, "/s", false, false, none},
      {"satellite ignores the wizard", Orvel_Satellite, recorded, "", true, true, none},
  };
  for (const Case& c : cases) {
    // Both program locations are emptied before each case, so a file touched for an earlier row
    // cannot satisfy a later one.
    std::filesystem::remove_all(folder.path() / "opt");
    std::filesystem::remove_all(own);
    auto registry = test::OpenRegistry(folder);
    // Both registry values are written for every case, including empty ones, so no row inherits
    // the previous row's values.
    registry->SetValue(RegRoot::HKLM, keys::kCheck, "LastPath", RegValue::Sz(c.lastPath));
    registry->SetValue(RegRoot::HKLM, keys::kCheck, "CmdLine", RegValue::Sz(c.cmdLine));
    if (c.recordedExists) Touch(recorded);
    if (c.besideExists) Touch(own / "orvelcheck");
    EXPECT_EQ(WizardCommandFor(*registry, c.product, own), c.want) << c.name;
  }
}

TEST(WizardCommand, SatelliteProgramInTheFolderItsSoftwareNames) {
  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  const char* key = "Software\\Kestrona\\Orvel via Satellit";
  const auto program = folder.path() / "sat" / "skyprobe";
  // Without the AppPath value there is no command.
  EXPECT_EQ(WizardCommandFor(*registry, Orvel_Satellite, folder.path()), std::nullopt);
  // The value carries a leading blank and a trailing "// ". The later expectation shows both are
  // stripped before "skyprobe" is looked up in that folder.
  registry->SetValue(RegRoot::HKLM, key, "AppPath", RegValue::Sz(" " + (folder.path() / "sat").string() + "// "));
  // The folder is named but holds no program yet, so there is still no command.
  EXPECT_EQ(WizardCommandFor(*registry, Orvel_Satellite, folder.path()), std::nullopt);
  Touch(program);
  EXPECT_EQ(WizardCommandFor(*registry, Orvel_Satellite, folder.path()), (WizardCommand{program.string(), {}}));
  // The missing-program text names the satellite access software for Orvel_Satellite and Orvel
  // Ratimo for the business line.
  EXPECT_EQ(WizardMissingText(Orvel_Satellite),
            "Der Orvel Installations- und Funktionstest ist nicht verfügbar.\n"
            "Bitte installieren Sie die Orvel via Satellit Zugangssoftware erneut.");
  EXPECT_EQ(WizardMissingText(Orvel_Business),
            "Der Orvel Installations- und Funktionstest ist nicht verfügbar.\n"
            "Bitte installieren Sie den Orvel Ratimo erneut.");
}

TEST(WizardCommand, UpdateRunOnlyWithTheWizardBesideThisProgram) {
  test::TempFolder folder;
  // Only the given folder is searched; the update run is orvelcheck there with the single argument
  // "/u".
  EXPECT_EQ(UpdateCommand(folder.path()), std::nullopt);
  Touch(folder.path() / "orvelcheck");
  EXPECT_EQ(UpdateCommand(folder.path()), (WizardCommand{(folder.path() / "orvelcheck").string(), {"/u"}}));
}

TEST(FailedDial, OneDialogPerTenSecondsAndNoneBesideTheWizard) {
  FailedDialRule rule;
  struct Step { std::int64_t atMs; bool dialogOpen, wizardRunning, shown; };
  // One rule object sees the steps in order. A step while the wizard runs shows nothing and does
  // not start the ten-second wait, since 2000 is shown. From 2000 the next dialog may come at
  // 12000: 7000 and 11999 are too early, and at 12000 an open dialog blocks it. The following call
  // at 12000 shows, so exactly 10000 ms is enough.
  const Step steps[] = {
      {1000, false, true, false},    // the wizard runs: it shows the failure itself
      {2000, false, false, true},
      {7000, false, false, false},   // five seconds later: ignored
      {11999, false, false, false},
      {12000, true, false, false},   // still open
      {12000, false, false, true},
      {40000, false, false, true},
  };
  for (const Step& s : steps) EXPECT_EQ(rule.Show(s.atMs, s.dialogOpen, s.wizardRunning), s.shown) << s.atMs;
}

}  // namespace
}  // namespace ratimo::ui
