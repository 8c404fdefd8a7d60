// The access test's update road against the user-mode-linux concentrator, whose web server runs
// the tests' update service (checksum and digest computed in Python): a newer suite build is
// offered (the batch run answers yes), its program comes over the probe in a login run of its
// own and is opened only when its digest is the description's; a newer access program only
// clears the user interfaces' update marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/registry_keys.h"
#include "platform/registry/registry.h"
#include "tests/check/batch_process.h"
#include "tests/check/check_rig.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccessProgramKey = "SOFTWARE\\Kestrona\\Telvana Velnor";
const char* const kMarkKeys[] = {"Software\\Kestrona\\Telvana Velnor\\Settings",
                                 "Software\\Kestrona\\Orvel Ratimo\\Settings"};

class ProbeUpdate : public test::CheckRig {
 protected:
  fs::path root() const { return outputDir() / "root"; }
  fs::path Program() const { return root() / "home/root/.cache/ratimo/downloads/setup58.exe"; }
  fs::path Opened() const { return outputDir() / "opened.txt"; }

  // The suite (build 57) and the access program (build 3) installed, both user interfaces with
  // a date for their next update check; the update service on the concentrator's web server.
  void SetUpMachine() {
    fs::create_directories(outputDir() / "www/test");
    fs::copy_file(fs::path(CHECK_DATA) / "update_service.cgi", outputDir() / "www/test/upd.cgi",
                  fs::copy_options::overwrite_existing);
    fs::create_directories(root() / "bin");
    std::ofstream(root() / "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << Opened().string() << "'\n";
    fs::permissions(root() / "bin/xdg-open", fs::perms::owner_all);
    setenv("RATIMO_ROOT", root().c_str(), 1);
    auto registry = Registry::OpenDefault();
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, "UpdateUrl",
                                 RegValue::Sz("http://www.orvel.example/test/upd.cgi/zqupdate.ini")),
              REG_OK);
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Dword(57)), REG_OK);
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, kAccessProgramKey, "Build", RegValue::Dword(3)), REG_OK);
    for (const char* key : kMarkKeys)
      ASSERT_EQ(registry->SetValue(RegRoot::HKCU, key, "NextUpdate", RegValue::Binary(std::vector<std::uint8_t>(8, 0))), REG_OK);
  }
  bool Marked(const char* key) {
    setenv("RATIMO_ROOT", root().c_str(), 1);
    return Registry::OpenDefault()->GetValue(RegRoot::HKCU, key, "NextUpdate").has_value();
  }
};

TEST_F(ProbeUpdate, TheProgramIsOpenedOnlyWithItsDigest) {
  StartConcentrator(TestAccountA().password);
  SetUpMachine();
  struct Case {
    const char* digest;
    bool opened;
    const char* line;
  };
  const Case cases[] = {
      {"good", true, "Das Update-Programm \""},
      // Without a digest nothing shows that the program is the operator's: it is not run.
      {"none", false, "nennen die Updateinformationen keinen MD5 Hashwert, das Update wird nicht ausgef\xC3\xBChrt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digest);
    fs::remove(Opened());
    std::ofstream(outputDir() / "www/test/scenario")
        << "build=58\nname=setup58.exe\nsize=150000\nplus=4\ndigest=" << c.digest << "\n";
    const auto run = test::RunBatchProcess(*near_, root());
    std::ofstream kept(outputDir() / (std::string("batch_") + c.digest + ".txt"));
    for (const auto& line : run.lines) kept << line << "\n";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.Has("M\xC3\xB6" "chten Sie das Update installieren? Ja"));
    EXPECT_TRUE(run.Has("OK     : T2351: Download der Update-Datei \"setup58.exe\" erfolgreich..."));
    EXPECT_TRUE(run.Has(c.line));
    // After the test's IP connection the update's own login logs only that its LCP starts: the
    // negotiation's success is the page's line, as the test's CHAP run is the log's.
    const auto asked = std::find_if(run.lines.begin(), run.lines.end(),
                                    [](const std::string& line) { return line.find("installieren? Ja") != std::string::npos; });
    const auto lcpUp = [](const std::string& line) {
      return line.find("LCP Verhandlungen mit \"RigAC\" und Option \"CHAP\" erfolgreich.") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(run.lines.begin(), asked, lcpUp), 1);
    EXPECT_EQ(std::count_if(asked, run.lines.end(), lcpUp), 0);
    EXPECT_EQ(std::count_if(asked, run.lines.end(),
                            [](const std::string& line) { return line.find("Starte LCP Verhandlungen") != std::string::npos; }),
              1);
    EXPECT_EQ(fs::exists(Opened()), c.opened);
    EXPECT_EQ(fs::exists(Program()), c.opened);
    EXPECT_EQ(run.Last(), "Ergebnis: Test bestanden");
  }
  // The newer access program: both user interfaces look for updates at their next start.
  for (const char* key : kMarkKeys) EXPECT_FALSE(Marked(key)) << key;
}

}  // namespace
}  // namespace ratimo::check
