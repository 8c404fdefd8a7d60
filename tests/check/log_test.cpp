// The test report's lines byte for byte: prefixes, the indent of uncoded lines, headers with
// their rule, continuation lines, Windows-1252.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/core/end_evaluation.h"
#include "check/core/test_log.h"
#include "platform/cp1252.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the Windows-1252 bytes on disk are compared as they are, without
// any conversion.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each test gets its own directory, named from the process id and the test's name, so concurrent
// runs and separate tests never share a log file; remove_all clears what an earlier run left
// there.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("check-log-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(log_.Open(dir_ / "OrvelCheck.txt"));
    // Every line handed to the main list is recorded here, so a test can compare what the lists
    // receive with what the file holds.
    log_.SetMainList([this](const LogLine& line) { shown_.push_back(line); });
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  TestLog log_;
  std::vector<LogLine> shown_;
};

TEST_F(LogTest, EachKindIsWrittenWithItsPrefixAndCodedLinesWithoutIndent) {
  log_.Log(LogKind::Header, LogTarget::StartUp, "Prüfe Betriebssystem...");
  log_.Log({LogKind::Ok, "K1001", "Es wurde mindestens ein aktiver Netzwerkadapter gefunden."}, LogTarget::Step1);
  log_.Log(LogKind::Warning, LogTarget::General, "Warnung ohne Code");
  log_.Log({LogKind::Error, "T1000", "Breitband-PoP anwortet nicht über \"eth0\" (PADO)"}, LogTarget::ProbeTests);
  log_.Log(LogKind::Info, LogTarget::General, "Zwei\nZeilen");
  log_.Log(LogKind::FileOnly, LogTarget::Catalogue, "nur in der Datei");
  // Built in UTF-8 and converted because the log is written in Windows-1252. A header gets a blank
  // line before it, a 16-space indent and a rule of 78 '='. "OK     : " is 9 characters and
  // "K1001: " is 7, so text starts at column 16, and uncoded lines pad with spaces to that same
  // column. A file-only line is indented by 7 spaces.
  const std::string expected = Utf8ToCp1252(
      "\n                Prüfe Betriebssystem...\n" + std::string(78, '=') + "\n"
      "OK     : K1001: Es wurde mindestens ein aktiver Netzwerkadapter gefunden.\n"
      "Warnung:        Warnung ohne Code\n"
      "Fehler : T1000: Breitband-PoP anwortet nicht über \"eth0\" (PADO)\n"
      "Info   :        Zwei\n"
      "                Zeilen\n"
      "       nur in der Datei\n");
  EXPECT_EQ(ReadBytes(dir_ / "OrvelCheck.txt"), expected);
  // Report() returns exactly the bytes that are in the file.
  EXPECT_EQ(log_.Report(), expected);
  // The umlaut is one byte on disk.
  EXPECT_NE(expected.find("Pr\xfc" "fe"), std::string::npos);
  // Lists get every line but the file-only one; the second piece is a continuation.
  ASSERT_EQ(shown_.size(), 6u);
  // The second line of a multi-line message reaches the list as a Continuation that keeps the
  // message's target.
  EXPECT_EQ(shown_[5], (LogLine{LogKind::Continuation, LogTarget::General, "Zeilen"}));
  // Only the Error line is counted; the Warning is not.
  EXPECT_EQ(log_.ErrorCount(), 1);
}

TEST_F(LogTest, ReopeningStartsAnEmptyFileAndAnUnopenableFileStillFeedsTheLists) {
  log_.Log(LogKind::Info, LogTarget::General, "alt");
  // Opening the same path again truncates the file, so "alt" is no longer there.
  ASSERT_TRUE(log_.Open(dir_ / "OrvelCheck.txt"));
  log_.Log(LogKind::Info, LogTarget::General, "neu");
  EXPECT_EQ(ReadBytes(dir_ / "OrvelCheck.txt"), "Info   :        neu\n");

  // A symbolic link in the file's place is not followed.
  fs::create_symlink(dir_ / "elsewhere", dir_ / "link.txt");
  // Open refuses a symbolic link and does not create the file the link points to.
  EXPECT_FALSE(log_.Open(dir_ / "link.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
  // Even without a file, logged lines still reach the lists.
  log_.Log(LogKind::Error, LogTarget::General, "trotzdem");
  EXPECT_EQ(shown_.back().text, "trotzdem");
  EXPECT_EQ(log_.Report(), std::nullopt) << "no file, no report to send";
}

TEST_F(LogTest, DialUpErrorsAndWarningsAlsoReachTheDeviceList) {
  std::vector<LogLine> devices;
  log_.SetDeviceList([&](const LogLine& line) { devices.push_back(line); });
  log_.Log(LogKind::Error, LogTarget::DialUp, "a");
  log_.Log(LogKind::Ok, LogTarget::DialUp, "b");
  log_.Log(LogKind::Warning, LogTarget::DialUp, "c");
  log_.Log(LogKind::Error, LogTarget::General, "d");
  // Only Error and Warning lines aimed at DialUp reach the device list; an Ok line for DialUp and
  // an Error line for General do not.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].text, "c");
}

TEST_F(LogTest, EndEvaluationLogsTheCodeAndItsAdvice) {
  ErrorState error;
  // With no error set, EvaluateEnd returns false and writes nothing; Report() is an empty string
  // because the file is open but empty.
  EXPECT_FALSE(EvaluateEnd(log_, error, 0));
  EXPECT_EQ(log_.Report(), "");
  error.Set("K1120", "Lokaler Fehler");
  // With a code set, the evaluation writes an indented blank line, the code banner and the advice
  // lines, and returns the advice.
  const auto advice = EvaluateEnd(log_, error, 0);
  ASSERT_TRUE(advice);
  EXPECT_EQ(ReadBytes(dir_ / "OrvelCheck.txt"),
            Utf8ToCp1252("                \n"
                              "Fehler :        ******* Ermittelter Fehlerwert: \"K1120\" *******\n"
                              "                Es wurde ein Fehler in der PC-Konfiguration festgestellt.\n"
                              "                Bitte überprüfen Sie die Verkabelung.\n"));
}

}  // namespace
}  // namespace ratimo::check
