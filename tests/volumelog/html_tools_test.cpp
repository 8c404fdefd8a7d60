// The pages as browsers' parsers see them: tidy and libxml2's HTML parser read every page
// without errors, also when connection names carry markup.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/volumelog/volume_log_store.h"
#include "platform/fake/virtual_time.h"
#include "platform/local_time.h"
#include "tests/volumelog/temp_folder.h"
#include "tests/volumelog/test_locale.h"

namespace ratimo {
namespace {

namespace fs = std::filesystem;

struct Parsed {
  int exitCode = -1;  // -1 also when the tool did not end by itself (killed by a signal)
  std::vector<std::string> messages;
};

Parsed RunChecker(const std::string& command) {
  Parsed parsed;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return parsed;
  std::string out;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  const int status = ::pclose(pipe);
  parsed.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) parsed.messages.push_back(line);
  return parsed;
}

bool Installed(const char* tool) {
  return RunChecker(std::string("command -v ") + tool + " >/dev/null").exitCode == 0;
}

class HtmlToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::VirtualClock clock(*FromLocalTime(2003, 3, 15, 18));
    CVolumeLog log(clock, testing::German());
    ASSERT_TRUE(log.Open(temp_.path(), std::nullopt));
    log.SetEnabled(true);
    for (const char* name : {"RAS", "Müller & Söhne", "</td></tr></table><script>x()</script>",
                             "\"quoted\" <b>", ""}) {
      CConnectionInfo r;
      r.start = *FromLocalTime(2003, 3, 2, 9);
      r.duration = 60;
      r.rxBytes = 1048576;
      r.name = name;
      ASSERT_TRUE(log.Add(r)) << log.ErrorText();
    }
  }
  std::string Page(const char* name) const { return "'" + (temp_.path() / name).string() + "'"; }

  testing::TempFolder temp_;
};

TEST_F(HtmlToolsTest, TidyFindsNoErrors) {
  if (!Installed("tidy")) GTEST_SKIP() << "tidy is not installed";
  for (const char* page : {"Frame.htm", "RatmonD.htm", "RatmonM.htm"}) {
    SCOPED_TRACE(page);
    const Parsed parsed = RunChecker("tidy -q -e --input-encoding win1252 " + Page(page));
    EXPECT_GE(parsed.exitCode, 0);  // tidy ended by itself
    EXPECT_LE(parsed.exitCode, 1);  // 1: warnings (old markup), 2: errors
    for (const std::string& message : parsed.messages)
      EXPECT_EQ(message.find("Error:"), std::string::npos) << message;
  }
}

TEST_F(HtmlToolsTest, LibxmlParsesTheTables) {
  if (!Installed("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  for (const char* page : {"RatmonD.htm", "RatmonM.htm"}) {
    SCOPED_TRACE(page);
    const Parsed parsed = RunChecker("xmllint --html --noout " + Page(page));
    EXPECT_EQ(parsed.exitCode, 0);
    // The empty cell's "&nbsp" without semicolon is the only complaint the pages earn.
    for (std::size_t i = 0; i < parsed.messages.size(); i += 3)
      EXPECT_NE(parsed.messages[i].find("htmlParseEntityRef: expecting ';'"), std::string::npos)
          << parsed.messages[i];
    // Five records in one month: five rows on each page, none broken up by a name.
    const Parsed rows = RunChecker("xmllint --html --xpath 'count((//table)[last()]//tr)' " + Page(page) +
                                   " 2>/dev/null");
    ASSERT_FALSE(rows.messages.empty());
    EXPECT_EQ(rows.messages.back(), "6");  // the head row and five records
    const Parsed scripts =
        RunChecker("xmllint --html --xpath 'count(//script)' " + Page(page) + " 2>/dev/null");
    ASSERT_FALSE(scripts.messages.empty());
    EXPECT_EQ(scripts.messages.back(), "0");
  }
}

}  // namespace
}  // namespace ratimo
