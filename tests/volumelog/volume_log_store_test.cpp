/*
 * Checks CVolumeLog, which keeps connection records in Ratmon.dat inside one folder and renders
 * Frame.htm, RatmonD.htm and RatmonM.htm from them. A test opens the log on a folder, optionally
 * taking over RatmonD.dat from an old folder. It then adds, previews or clears records and reads
 * the pages back through ReadPages. The virtual clock stands at 15 March 2003 18:00 local unless a
 * test moves it, so expiry and the month page are predictable. Error texts are the German messages
 * the log reports.
 */
#include "engine/volumelog/volume_log_store.h"

#include <gtest/gtest.h>

#include "platform/fake/virtual_time.h"
#include "platform/local_time.h"
#include "tests/volumelog/temp_folder.h"
#include "tests/volumelog/test_records.h"
#include "tests/volumelog/test_locale.h"

// The ctest environment sets TZ=Europe/Berlin.
namespace ratimo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadBytes;
using testing::WriteBytes;

using testing::MakeRecord;

// Decodes the data file, flagging a failure and returning an empty list when the file does not
// decode.
RecordList Stored(const fs::path& file) {
  auto decoded = DecodeRecords(ReadBytes(file));
  EXPECT_TRUE(std::holds_alternative<RecordList>(decoded)) << file;
  return std::holds_alternative<RecordList>(decoded) ? std::get<RecordList>(decoded) : RecordList{};
}

std::vector<std::string> NamesIn(const RecordList& records) {
  std::vector<std::string> names;
  for (const CConnectionInfo& r : records) names.push_back(r.name);
  return names;
}

class VolumeLogTest : public ::testing::Test {
 protected:
  // temp_ is declared before dir_, so the folder exists before dir_ is derived from it. clock_ is
  // declared before log_, which is built with it.
  VolumeLogTest() : clock_(*FromLocalTime(2003, 3, 15, 18)), log_(clock_, testing::German()) {}

  fs::path File(const char* name) const { return dir_ / name; }
  // Enables the log after every Open, since Add stores nothing while the log is disabled.
  bool Open(const std::optional<fs::path>& old = std::nullopt) {
    const bool opened = log_.Open(dir_, old);
    log_.SetEnabled(true);
    return opened;
  }
  // ReadPages takes a null pointer for each page that is not wanted.
  std::string DayPage() {
    std::string day;
    EXPECT_TRUE(log_.ReadPages(nullptr, nullptr, &day)) << log_.ErrorText();
    return day;
  }
  std::string MonthPage() {
    std::string month;
    EXPECT_TRUE(log_.ReadPages(nullptr, &month, nullptr)) << log_.ErrorText();
    return month;
  }

  testing::TempFolder temp_;
  fs::path dir_ = temp_.path() / "Orvel Ratimo";
  fake::VirtualClock clock_;
  CVolumeLog log_;
};

// Open creates the pages but not the data file. A second Open keeps the existing pages and
// recreates only the missing one.
TEST_F(VolumeLogTest, OpenCreatesTheFolderAndMissingPagesOnly) {
  ASSERT_TRUE(Open()) << log_.ErrorText();
  for (const char* page : {"Frame.htm", "RatmonD.htm", "RatmonM.htm"})
    EXPECT_TRUE(fs::exists(File(page))) << page;
  EXPECT_FALSE(fs::exists(File("Ratmon.dat")));

  WriteBytes(File("Frame.htm"), "mine");
  fs::remove(File("RatmonM.htm"));
  ASSERT_TRUE(Open());
  EXPECT_EQ(ReadBytes(File("Frame.htm")), "mine");
  EXPECT_TRUE(fs::exists(File("RatmonM.htm")));
}

TEST_F(VolumeLogTest, OpenFailsWhereNoFolderCanBe) {
  WriteBytes(temp_.path() / "plain", "x");
  CVolumeLog log(clock_, testing::German());
  // The path runs through a regular file, so the folder cannot be made.
  EXPECT_FALSE(log.Open(temp_.path() / "plain" / "sub", std::nullopt));
  EXPECT_EQ(log.ErrorText(), "Ist kein Verzeichnis");  // the system's own message, German
}

// Without Open there is no folder, so both calls fail and the error names no file.
TEST_F(VolumeLogTest, NothingWorksBeforeOpen) {
  EXPECT_FALSE(log_.RewritePages());
  EXPECT_EQ(log_.ErrorText(),
            "Ein unbekannter Fehler ist beim Zugriff auf eine unbenannte Datei aufgetreten.");
  std::string day;
  EXPECT_FALSE(log_.ReadPages(nullptr, nullptr, &day));
}

// MakeRecord's default gives the same 38 bytes the record file tests fix.
TEST_F(VolumeLogTest, AddStoresTheRecordInTheDataFile) {
  ASSERT_TRUE(Open());
  const CConnectionInfo r = MakeRecord(1047735909);
  ASSERT_TRUE(log_.Add(r)) << log_.ErrorText();
  const std::string oneRecord =
      "\x01\x00\x65\x2e\x73\x3e\x00\x00\x00\x00\x10\x0e\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x18\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x03RAS"s;
  EXPECT_EQ(ReadBytes(File("Ratmon.dat")), oneRecord);
  EXPECT_NE(DayPage().find(">15.03.2003<"), std::string::npos);
  EXPECT_NE(MonthPage().find(">März<"), std::string::npos);
}

TEST_F(VolumeLogTest, RecordsAreAppendedInOrder) {
  ASSERT_TRUE(Open());
  for (const char* name : {"eins", "zwei", "drei"}) {
    const CConnectionInfo r = MakeRecord(1047735909, name);
    ASSERT_TRUE(log_.Add(r));
  }
  EXPECT_EQ(NamesIn(Stored(File("Ratmon.dat"))), (std::vector<std::string>{"eins", "zwei", "drei"}));
  const std::string day = DayPage();
  EXPECT_LT(day.find(">drei<"), day.find(">eins<"));  // newest first
}

// A record with no bytes either way leaves Ratmon.dat unchanged. Add still returns true and
// rewrites the deleted day page.
TEST_F(VolumeLogTest, RecordsWithoutTrafficAreNotStoredButPagesAreRewritten) {
  ASSERT_TRUE(Open());
  const CConnectionInfo stored = MakeRecord(1047735909, "RAS");
  ASSERT_TRUE(log_.Add(stored));
  const std::string before = ReadBytes(File("Ratmon.dat"));
  fs::remove(File("RatmonD.htm"));
  const CConnectionInfo idle = MakeRecord(1047735909, "leer", 0, 0);
  EXPECT_TRUE(log_.Add(idle));
  EXPECT_EQ(ReadBytes(File("Ratmon.dat")), before);
  EXPECT_TRUE(fs::exists(File("RatmonD.htm")));
}

// While the log is disabled, Add succeeds without creating the data file, and RewritePages still
// renders the pages.
TEST_F(VolumeLogTest, DisabledLogStoresNothingButStillRendersWithoutARecord) {
  ASSERT_TRUE(Open());
  log_.SetEnabled(false);
  EXPECT_FALSE(log_.Enabled());
  const CConnectionInfo r = MakeRecord(1047735909);
  EXPECT_TRUE(log_.Add(r));
  EXPECT_FALSE(fs::exists(File("Ratmon.dat")));
  fs::remove(File("RatmonD.htm"));
  EXPECT_TRUE(log_.RewritePages());
  EXPECT_TRUE(fs::exists(File("RatmonD.htm")));
}

// Preview renders a running record into the day page without writing it to Ratmon.dat.
TEST_F(VolumeLogTest, PreviewShowsARunningRecordWithoutStoringIt) {
  ASSERT_TRUE(Open());
  const CConnectionInfo first = MakeRecord(1047735909, "alt");
  ASSERT_TRUE(log_.Add(first));
  const std::string before = ReadBytes(File("Ratmon.dat"));

  const CConnectionInfo running = MakeRecord(1047735909 + 60, "läuft");
  ASSERT_TRUE(log_.Preview(running));
  EXPECT_NE(DayPage().find(">läuft<"), std::string::npos);
  EXPECT_EQ(ReadBytes(File("Ratmon.dat")), before);
}

TEST_F(VolumeLogTest, PreviewWithoutTrafficKeepsTheNewestStoredRecord) {
  ASSERT_TRUE(Open());
  for (const char* name : {"eins", "zwei"}) {
    const CConnectionInfo r = MakeRecord(1047735909, name);
    ASSERT_TRUE(log_.Add(r));
  }
  const CConnectionInfo idle = MakeRecord(1047735909, "leer", 0, 0);
  ASSERT_TRUE(log_.Preview(idle));
  EXPECT_EQ(NamesIn(Stored(File("Ratmon.dat"))), (std::vector<std::string>{"eins", "zwei"}));
}

// Each case stores one record just before the cutoff and one at it. The cutoff is local midnight
// on the first of the month eleven months before now. RewritePages must drop the earlier record
// from both the file and the day page. The folder is removed each time so every case starts from a
// new log.
TEST_F(VolumeLogTest, RecordsExpireAtLocalMidnightOnTheFirstElevenMonthsBack) {
  struct Case {
    const char* what;
    std::int64_t now;
    std::int64_t lastGone;
    std::int64_t firstKept;
  };
  const Case cases[] = {
      // Cutoff 1 April 2002 00:00 summer time, the morning after the switch.
      {"March", *FromLocalTime(2003, 3, 15), *FromLocalTime(2002, 3, 31, 23),
       *FromLocalTime(2002, 4, 1)},
      {"March, one second", *FromLocalTime(2003, 3, 15), *FromLocalTime(2002, 4, 1) - 1,
       *FromLocalTime(2002, 4, 1)},
      // Cutoff 1 November 2002 00:00 winter time.
      {"October", *FromLocalTime(2003, 10, 31, 23), *FromLocalTime(2002, 11, 1) - 1,
       *FromLocalTime(2002, 11, 1)},
      {"December", *FromLocalTime(2003, 12, 1), *FromLocalTime(2003, 1, 1) - 1,
       *FromLocalTime(2003, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    clock_.SetWallSeconds(c.now);
    ASSERT_TRUE(Open());
    WriteBytes(File("Ratmon.dat"),
               EncodeRecords({MakeRecord(c.lastGone, "weg"), MakeRecord(c.firstKept, "bleibt")}));
    ASSERT_TRUE(log_.RewritePages());
    EXPECT_EQ(NamesIn(Stored(File("Ratmon.dat"))), std::vector<std::string>{"bleibt"});
    EXPECT_EQ(DayPage().find(">weg<"), std::string::npos);
  }
  EXPECT_EQ(*FromLocalTime(2002, 4, 1), 1017612000);  // 22:00 UTC: summer time applied
  EXPECT_EQ(*FromLocalTime(2002, 11, 1), 1036105200);  // 23:00 UTC: winter time
}

// Clear leaves a data file of two zero bytes and renders the pages again from their templates. The
// frame page therefore loses the replaced text, and no rows remain.
TEST_F(VolumeLogTest, ClearRemovesEverything) {
  ASSERT_TRUE(Open());
  const CConnectionInfo r = MakeRecord(1047735909);
  ASSERT_TRUE(log_.Add(r));
  WriteBytes(File("Frame.htm"), "old");
  log_.Clear();
  EXPECT_EQ(ReadBytes(File("Ratmon.dat")), "\x00\x00"s);
  EXPECT_NE(ReadBytes(File("Frame.htm")), "old");
  EXPECT_EQ(DayPage().find("<tr>"), std::string::npos);
  EXPECT_EQ(MonthPage().find("<tr>"), std::string::npos);
}

// ReadPages fills day, then month, then frame, and stops at the first missing page. With
// RatmonM.htm gone, day is already filled while frame keeps its old value. Pages come back in the
// read-back form, with lines ending in a single CR.
TEST_F(VolumeLogTest, ReadPagesInItsOrderAndStopsAtTheFirstMissingPage) {
  ASSERT_TRUE(Open());
  std::string frame, month, day;
  ASSERT_TRUE(log_.ReadPages(&frame, &month, &day));
  EXPECT_TRUE(frame.starts_with("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//DE\""));
  EXPECT_NE(frame.find(">\r<HTML>\r\t<HEAD>\r"), std::string::npos);
  EXPECT_NE(month.find("Grundlage für"), std::string::npos);
  EXPECT_TRUE(day.ends_with("</HTML>\r"));

  fs::remove(File("RatmonM.htm"));
  frame = month = day = "unchanged";
  EXPECT_FALSE(log_.ReadPages(&frame, &month, &day));
  EXPECT_EQ(log_.ErrorText(), (dir_ / "RatmonM.htm").string() + " wurde nicht gefunden.");
  EXPECT_NE(day, "unchanged");
  EXPECT_EQ(frame, "unchanged");
  // Once the month page is skipped, the missing file no longer fails the call.
  EXPECT_TRUE(log_.ReadPages(&frame, nullptr, &day));  // a null page counts as read
}

// The name is escaped in the page, so its markup stays text.
TEST_F(VolumeLogTest, NamesCannotBreakThePage) {
  ASSERT_TRUE(Open());
  const CConnectionInfo r = MakeRecord(1047735909, "</td><script>alert(1)</script>&");
  ASSERT_TRUE(log_.Add(r));
  const std::string day = DayPage();
  EXPECT_EQ(day.find("<script>"), std::string::npos);
  EXPECT_NE(day.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;"), std::string::npos);
}

// The damaged file is kept unchanged, a copy ending in .defekt is made, and Add reports the format
// error. Only Clear lets new records be stored again.
TEST_F(VolumeLogTest, DamagedDataFileIsKeptCopiedAsideAndReported) {
  ASSERT_TRUE(Open());
  const std::string damaged = EncodeRecords({MakeRecord(1047735909), MakeRecord(1047735909)}).substr(0, 50);
  WriteBytes(File("Ratmon.dat"), damaged);
  const CConnectionInfo r = MakeRecord(1047735909);
  EXPECT_FALSE(log_.Add(r));
  EXPECT_EQ(log_.ErrorText(), File("Ratmon.dat").string() + " hat ein falsches Format.");
  EXPECT_EQ(ReadBytes(File("Ratmon.dat")), damaged);
  EXPECT_EQ(ReadBytes(File("Ratmon.dat.defekt")), damaged);

  log_.Clear();  // the user's way out
  EXPECT_TRUE(log_.Add(r));
  EXPECT_EQ(Stored(File("Ratmon.dat")).size(), 1u);
}

// A folder where Ratmon.dat should be makes Add fail instead of starting an empty log, and the
// folder stays.
TEST_F(VolumeLogTest, UnreadableDataFileIsNotAnEmptyLog) {
  ASSERT_TRUE(Open());
  fs::create_directory(File("Ratmon.dat"));
  const CConnectionInfo r = MakeRecord(1047735909);
  EXPECT_FALSE(log_.Add(r));
  EXPECT_EQ(log_.ErrorText(), File("Ratmon.dat").string() + " enthält eine ungültige Pfadangabe.");
  EXPECT_TRUE(fs::is_directory(File("Ratmon.dat")));
}

// A UTF-16 name field is read into the code page: ä stays, and a letter outside the code page
// becomes '?'.
TEST_F(VolumeLogTest, WideNamesAreStoredBackInTheCodePage) {
  ASSERT_TRUE(Open());
  WriteBytes(File("Ratmon.dat"), EncodeRecords({MakeRecord(1047735909)}).substr(0, 34) +
                                     "\xFF\xFE\xFF\x02\xE4\x00\x41\x01"s);
  ASSERT_TRUE(log_.RewritePages());
  EXPECT_NE(DayPage().find(">ä?<"), std::string::npos);
}

// The old folder holds RatmonD.dat, which Open merges from. After the merge it is renamed to
// RatmonD.bak.
class MigrationTest : public VolumeLogTest {
 protected:
  fs::path old_ = temp_.path() / "Programm";
  fs::path OldFile() const { return old_ / "RatmonD.dat"; }
  fs::path Backup() const { return old_ / "RatmonD.bak"; }
  void SetUp() override { fs::create_directories(old_); }
};

// Old records go before the existing ones. B, identical in both files, appears once. A second Open
// finds no old file and adds nothing.
TEST_F(MigrationTest, OldRecordsComeFirstInFileOrderOnce) {
  fs::create_directories(dir_);
  const std::int64_t t = 1047735909;
  WriteBytes(File("Ratmon.dat"), EncodeRecords({MakeRecord(t + 2, "B"), MakeRecord(t + 3, "C")}));
  const std::string oldBytes = EncodeRecords({MakeRecord(t, "A1"), MakeRecord(t + 1, "A2"), MakeRecord(t + 2, "B")});
  WriteBytes(OldFile(), oldBytes);

  ASSERT_TRUE(Open(old_)) << log_.ErrorText();
  EXPECT_EQ(NamesIn(Stored(File("Ratmon.dat"))), (std::vector<std::string>{"A1", "A2", "B", "C"}));
  EXPECT_FALSE(fs::exists(OldFile()));
  EXPECT_EQ(ReadBytes(Backup()), oldBytes);

  ASSERT_TRUE(Open(old_));
  EXPECT_EQ(Stored(File("Ratmon.dat")).size(), 4u);
}

// Ratmon.dat already holds the old records, as if the merge was saved but the rename did not
// happen. Open must not add A1 and A2 again, yet it still renames the old file.
TEST_F(MigrationTest, AnInterruptedMergeIsNotTakenTwice) {
  const std::int64_t t = 1047735909;
  const std::string oldBytes = EncodeRecords({MakeRecord(t, "A1"), MakeRecord(t + 1, "A2")});
  fs::create_directories(dir_);
  // Saved, but the old file was not renamed yet.
  WriteBytes(File("Ratmon.dat"), EncodeRecords({MakeRecord(t, "A1"), MakeRecord(t + 1, "A2"), MakeRecord(t + 5, "C")}));
  WriteBytes(OldFile(), oldBytes);
  ASSERT_TRUE(Open(old_));
  EXPECT_EQ(NamesIn(Stored(File("Ratmon.dat"))), (std::vector<std::string>{"A1", "A2", "C"}));
  EXPECT_TRUE(fs::exists(Backup()));
}

// A damaged old file reports its format error, and an old file without records gives no error.
// Either way Open succeeds, the file stays unrenamed, and no backup appears.
TEST_F(MigrationTest, UnusableOldFilesStayWhereTheyAre) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;  // empty: no error
  };
  const Case cases[] = {
      {"damaged", "\x05\x00garbage"s, " hat ein falsches Format."},
      {"no records", "\x00\x00"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(OldFile(), c.bytes);
    EXPECT_TRUE(Open(old_));
    EXPECT_EQ(ReadBytes(OldFile()), c.bytes);
    EXPECT_FALSE(fs::exists(Backup()));
    EXPECT_EQ(log_.ErrorText(), *c.error ? OldFile().string() + c.error : "");
  }
}

// Open succeeds with no old folder and with an old folder lacking RatmonD.dat, and leaves no error
// text.
TEST_F(MigrationTest, NoOldFolderOrFileIsFine) {
  EXPECT_TRUE(Open(std::nullopt));
  EXPECT_TRUE(Open(old_));
  EXPECT_EQ(log_.ErrorText(), "");
}

}  // namespace
}  // namespace ratimo
