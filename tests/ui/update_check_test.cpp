// The update check's rules: due days, the stored due time, and what a description says.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/registry_keys.h"
#include "common/update_description.h"
#include "tests/service/service_test_support.h"
#include "ui/core/program_version.h"
#include "ui/core/update_check.h"

namespace ratimo::ui {
namespace {

// Builds a description the way the server sends it: ";" plus eight upper-case hex digits of
// checksum, an empty line, then the body. The checksum covers the body with each CR LF pair
// counted as one LF.
std::string Description(const std::string& body) {
  std::string covered;  // the checksum reads a CR LF pair as one LF
  for (std::size_t i = 0; i < body.size(); ++i)
    if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) covered += body[i];
  char checksum[16];
  std::snprintf(checksum, sizeof checksum, "%08X", UpdateChecksum(covered));
  return std::string(";") + checksum + "\r\n\r\n" + body;
}

// Due only on a later day than the stored time. 45000.2 and 45000.9 fall on the same day in either
// order. A stored 45000.0 sits at midnight and counts with the day before, so at 45000.5 the check
// is due. A stored time in the future is never due.
TEST(UpdateCheck, DueOnlyOnALaterDay) {
  struct Case { std::optional<double> next; double now; bool due; };
  const Case cases[] = {
      {std::nullopt, 45000.5, true},   // never checked
      {45000.9, 45000.2, false},       // later today: not before tomorrow
      {45000.2, 45000.9, false},       // earlier today: the same day
      {45000.0, 45000.5, true},        // midnight counts as the day before
      {45000.5, 45001.1, true},
      {45010.0, 45001.0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateDue(c.next, c.now), c.due) << c.next.value_or(-1) << " " << c.now;
}

// The count follows the local zone: under UTC, time 0 is 25569.0 and a day and a half later
// 25570.5. One hour east, the same instant reads an hour later. TZ is unset at the end so later
// tests see the default zone again.
TEST(UpdateCheck, DayCountIsLocalDaysSinceTheEndOf1899) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_DOUBLE_EQ(*DayCount(0), 25569.0);
  EXPECT_DOUBLE_EQ(*DayCount(86400 + 43200), 25570.5);
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_DOUBLE_EQ(*DayCount(0), 25569.0 + 1.0 / 24);
  unsetenv("TZ");
  tzset();
}

TEST(UpdateCheck, NextUpdateIsAnEightByteDoubleAndAnythingElseReadsAsAbsent) {
  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  const char* key = "Software\\Kestrona\\Orvel Ratimo\\Settings";
  // No stored value yet reads as absent.
  EXPECT_EQ(LoadNextUpdate(*registry), std::nullopt);
  ASSERT_TRUE(SaveNextUpdate(*registry, 45000.25));
  const auto stored = registry->GetValue(RegRoot::HKCU, key, "NextUpdate");
  ASSERT_TRUE(stored);
  // Kept as a binary value of exactly eight bytes, the double in little-endian order.
  EXPECT_EQ(stored->data, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x08, 0xF9, 0xE5, 0x40}));
  EXPECT_EQ(LoadNextUpdate(*registry), 45000.25);
  // A wrong size, NaN and infinity all read as absent, not as a due time.
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {1, 2, 3, 4}, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F} /* NaN */, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F} /* infinity */};
  for (const auto& bytes : damaged) {
    registry->SetValue(RegRoot::HKCU, key, "NextUpdate", RegValue::Binary(bytes));
    EXPECT_EQ(LoadNextUpdate(*registry), std::nullopt) << bytes.size();
  }
}

// Builds are compared only when the checksum holds. Installed build 0 means nothing is installed,
// so any build is newer. Cutting three bytes off the body breaks the checksum. An invalid finding
// carries error text; a valid one carries none.
TEST(UpdateCheck, BuildsComparedOnlyInADescriptionWhoseChecksumHolds) {
  const std::string good = Description("[Version]\r\nBuild=120\r\n");
  struct Case { const char* name; std::string body; std::uint32_t installed; bool valid, newer; };
  const Case cases[] = {
      {"newer", good, 119, true, true},
      {"equal", good, 120, true, false},
      {"older", good, 121, true, false},
      {"nothing installed", good, 0, true, true},
      {"wrong checksum", ";00000000\r\n\r\n[Version]\r\nBuild=120\r\n", 1, false, false},
      {"cut short", good.substr(0, good.size() - 3), 1, false, false},
      {"empty", "", 1, false, false},
  };
  for (const Case& c : cases) {
    const UpdateFinding finding = EvaluateUpdate(c.body, c.installed);
    EXPECT_EQ(finding.valid, c.valid) << c.name;
    EXPECT_EQ(finding.newer, c.newer) << c.name;
    EXPECT_EQ(finding.error.empty(), c.valid) << c.name;
  }
}

// Without updateUrl the built-in address is used. A "%s" in the URL is replaced by the default
// file name; any other URL is taken as is.
TEST(UpdateCheck, AddressInstalledBuildAndTexts) {
  MachineValues machine;
  EXPECT_EQ(UpdateAddress(machine), "http://www.orvel.example/test/zqupdate/zqupdate.ini");
  machine.updateUrl = "http://127.0.0.1:8080/u/%s";
  EXPECT_EQ(UpdateAddress(machine), "http://127.0.0.1:8080/u/zqupdate.ini");
  machine.updateUrl = "http://127.0.0.1:8080/u/other.ini";
  EXPECT_EQ(UpdateAddress(machine), "http://127.0.0.1:8080/u/other.ini");
  struct Name { const char* address; const char* file; };
  // UpdateFileName takes the last path segment. It falls back to the default name when that
  // segment is empty or "..", or when the address ends in a query.
  for (const Name& n : {Name{"http://h/u/other.ini", "other.ini"}, Name{"http://h/u/", "zqupdate.ini"},
                        Name{"http://h/u/..", "zqupdate.ini"}, Name{"http://h/get?f=x", "zqupdate.ini"}})
    EXPECT_EQ(UpdateFileName(n.address), n.file) << n.address;

  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  // An empty registry gives build 0 and "Version 0.0".
  EXPECT_EQ(LoadProgramVersion(*registry).build, 0u);
  EXPECT_EQ(VersionLine(LoadProgramVersion(*registry)), "Version 0.0");
  registry->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Binary({0x78, 0, 0, 0}));
  registry->SetValue(RegRoot::HKLM, keys::kMain, "MajorVersion", RegValue::Dword(2));
  registry->SetValue(RegRoot::HKLM, keys::kMain, "VersionString", RegValue::Sz(" Business"));
  struct Case { std::uint32_t minor; const char* line; };
  for (const Case& c : {Case{5, "Version 2.05"}, Case{10, "Version 2.1"}, Case{0, "Version 2.0"}, Case{15, "Version 2.15"}}) {
    // The minor number shows as two digits with a trailing zero dropped: 5 gives "05", 10 gives
    // "1", 0 gives "0", 15 gives "15".
    registry->SetValue(RegRoot::HKLM, keys::kMain, "MinorVersion", RegValue::Binary({std::uint8_t(c.minor), 0, 0, 0}));
    EXPECT_EQ(VersionLine(LoadProgramVersion(*registry)), c.line);
  }
  EXPECT_EQ(LoadProgramVersion(*registry).build, 120u);
  // The stored VersionString, leading space included, is appended to the program name.
  EXPECT_EQ(ProgramNameLine(LoadProgramVersion(*registry)), "Orvel Ratimo Business");
  // Build reads the same whether stored as four binary bytes or as a DWORD.
  registry->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Dword(121));
  EXPECT_EQ(LoadProgramVersion(*registry).build, 121u);

  EXPECT_EQ(HttpFailureText("http://h/x", 404, "Not Found"), "URL 'http://h/x'\nHTTP Fehler 404, (Not Found)");
  EXPECT_EQ(DownloadFailedText("kaputt"), "Der Download der Update-Informationen ist fehlgeschlagen!\n\nkaputt\n");
}

}  // namespace
}  // namespace ratimo::ui
