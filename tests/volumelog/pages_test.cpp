/*
 * Checks the rendered log pages against golden files and for single rows. The pages are the frame
 * page, the day page listing each record newest first, and the month page listing totals per name
 * from the current month backwards. In memory a page is UTF-8 text. PageToDisk turns it into the
 * Windows-1252 form with CR LF line ends that is written to disk, and PageFromDisk reverses this.
 * The golden files hold the disk form, while the row checks search the text in memory.
 */
#include "engine/volumelog/pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/local_time.h"
#include "tests/volumelog/test_locale.h"
#include "tests/volumelog/test_records.h"

// The ctest environment sets TZ=Europe/Berlin. Set VOLUMELOG_UPDATE_GOLDEN=1 to rewrite the
// golden pages after a deliberate change (and read the difference before committing).
namespace ratimo {
namespace {

using namespace std::string_literals;

std::string GoldenPath(const char* name) { return std::string(VOLUMELOG_GOLDEN_DIR "/") + name; }

// With VOLUMELOG_UPDATE_GOLDEN set, the bytes become the new golden file and nothing is compared.
// Otherwise a missing golden file fails the test before any comparison.
void ExpectGolden(const char* name, const std::string& bytes) {
  if (std::getenv("VOLUMELOG_UPDATE_GOLDEN")) {
    std::ofstream(GoldenPath(name), std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(GoldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << GoldenPath(name);
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(bytes, golden.str()) << name;
}

using testing::MakeRecord;

// A year of use as of 15 March 2003, oldest first as the data file keeps it.
RecordList SampleLog() {
  // The entries cover a very large volume, a name that needs escaping and has non-ASCII letters, a
  // zero-duration record with an empty name, and two March RAS records that sum on the month page.
  // The last entry uses MakeRecord's defaults.
  return {
      MakeRecord(*FromLocalTime(2002, 4, 1), "Westline DSL", 1234567890123, 0, 59),
      MakeRecord(*FromLocalTime(2002, 12, 24, 20), "Müller & <Söhne>", 5368709120, 1572864, 360000),
      MakeRecord(*FromLocalTime(2003, 1, 2, 8, 5, 3), "RAS", 26214, 78643, 7322),
      MakeRecord(*FromLocalTime(2003, 3, 1), "", 1, 0, 0),
      MakeRecord(*FromLocalTime(2003, 3, 2, 9), "RAS", 1048576, 1048576, 600),
      MakeRecord(1047735909),
  };
}

// 18:00 on 15 March 2003, local time, so March is the current month of the month page.
const std::int64_t kNow = *FromLocalTime(2003, 3, 15, 18);

TEST(Pages, FramePageBytes) { ExpectGolden("Frame.htm", PageToDisk(FramePage())); }

TEST(Pages, DayPageBytes) {
  ExpectGolden("RatmonD.htm", PageToDisk(DayPage(SampleLog(), testing::German())));
}

TEST(Pages, MonthPageBytes) {
  MonthTotals totals;
  for (const CConnectionInfo& r : SampleLog()) totals.Add(r);
  ExpectGolden("RatmonM.htm", PageToDisk(*MonthPage(totals, kNow, testing::German())));
}

TEST(Pages, EmptyPagesBytes) {
  ExpectGolden("RatmonD-empty.htm", PageToDisk(DayPage({}, testing::German())));
  ExpectGolden("RatmonM-empty.htm", PageToDisk(*MonthPage(MonthTotals{}, kNow, testing::German())));
}

// In memory, template lines end in CR LF and rows end in LF. PageToDisk turns each LF into CR LF,
// so template lines become CR CR LF and rows become CR LF, and no blank line may appear.
TEST(Pages, TemplateLinesEndInCrCrLfAndRowsInCrLf) {
  const std::string disk = PageToDisk(DayPage({SampleLog().back()}, testing::German()));
  EXPECT_NE(disk.find("<!-- LOG START -->\r\r\n<tr>"), std::string::npos);
  EXPECT_NE(disk.find("</tr>\r\n<!-- LOG END -->\r\r\n</table>\r\r\n</BODY>\r\r\n</HTML>\r\r\n"),
            std::string::npos);
  EXPECT_EQ(disk.find("\r\n\r\n"), std::string::npos);
}

TEST(Pages, DayRowsNewestFirstWithGermanDatesAndEmptyCells) {
  const std::string page = DayPage(SampleLog(), testing::German());
  const std::string newest =
      "<tr><td align=\"left\"><font face=\"Verdana\" size=\"2\">RAS</font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">15.03.2003</font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">14:45:09</font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">01:00:00 </font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">1,50</font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">0,00</font></td>"
      "<td align=\"right\"><font face=\"Verdana\" size=\"2\">1,50</font></td></tr>\n";
  // The newest record is MakeRecord's default. It starts at 14:45:09 local on 15 March and lasts
  // one hour, with 1.5 MByte received and 1 KByte sent, which rounds to 0,00.
  EXPECT_NE(page.find("<!-- LOG START -->\r\n" + newest), std::string::npos);
  // No name and no duration: empty cells without alignment.
  EXPECT_NE(page.find("<tr><td>&nbsp</td><td align=\"right\"><font face=\"Verdana\" size=\"2\">"
                      "01.03.2003</font></td><td align=\"right\"><font face=\"Verdana\" size=\"2\">"
                      "00:00:00</font></td><td>&nbsp</td>"),
            std::string::npos);
  EXPECT_NE(page.find(">100:00:00 <"), std::string::npos);
  EXPECT_NE(page.find(">Müller &amp; &lt;Söhne&gt;<"), std::string::npos);
}

TEST(Pages, MonthPageRunsBackFromTheCurrentMonth) {
  MonthTotals totals;
  for (const CConnectionInfo& r : SampleLog()) totals.Add(r);
  // Month names are searched as cell text, so their positions give the order of the sections.
  const std::string page = *MonthPage(totals, kNow, testing::German());
  const auto march = page.find(">März<");
  const auto january = page.find(">Januar<");
  const auto december = page.find(">Dezember<");
  const auto april = page.find(">April<");
  ASSERT_NE(march, std::string::npos);
  EXPECT_LT(march, january);
  EXPECT_LT(january, december);
  EXPECT_LT(december, april);
  // Duration 0 prints as a time on this page; the empty name gives the empty cell.
  EXPECT_NE(page.find("<td>&nbsp</td><td align=\"right\"><font face=\"Verdana\" size=\"2\">00:00:00 "
                      "</font></td>"),
            std::string::npos);
  // The two March "RAS" records make one row.
  EXPECT_NE(page.find("<td><font face=\"Verdana\" size=\"2\">RAS</font></td><td align=\"right\">"
                      "<font face=\"Verdana\" size=\"2\">01:10:00 </font></td><td align=\"right\">"
                      "<font face=\"Verdana\" size=\"2\">2,50</font></td>"),
            std::string::npos);
}

// As of 10 January 2004 the page must run January, then December back to February of the year
// before. With empty totals, no month produces a row.
TEST(Pages, JanuaryListsJanuaryThenDecemberDownToFebruary) {
  const std::string page =
      *MonthPage(MonthTotals{}, *FromLocalTime(2004, 1, 10), testing::German());
  EXPECT_EQ(page.find("<tr>"), std::string::npos);  // no totals, no rows
  MonthTotals totals;
  for (int month = 1; month <= 12; ++month) {
    // One record per month, January in 2004 and the others in 2003, so every month has a section.
    totals.Add(MakeRecord(*FromLocalTime(month == 1 ? 2004 : 2003, month, 5), "RAS", 1, 1, 1));
  }
  const std::string full = *MonthPage(totals, *FromLocalTime(2004, 1, 10), testing::German());
  std::vector<std::size_t> at;
  for (const char* name : {">Januar<", ">Dezember<", ">November<", ">Februar<"})
    at.push_back(full.find(name));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_EQ(full.find("2003"), std::string::npos);  // month names only, no years
}

TEST(Pages, EnglishSettingsChangeNumbersDatesAndMonths) {
  const std::string page = DayPage({SampleLog().back()}, testing::English());
  EXPECT_NE(page.find(">03/15/2003<"), std::string::npos);
  EXPECT_NE(page.find(">1.50<"), std::string::npos);
}

TEST(Pages, DiskFormIsWindows1252) {
  const std::string disk = PageToDisk("Grundlage für\r\n<tr>März</tr>\n");
  EXPECT_EQ(disk, "Grundlage f\xFCr\r\r\n<tr>M\xE4rz</tr>\r\n"s);
}

// Puts ä followed by LF at each offset of a 20-letter string. The two-byte UTF-8 letter and the
// line end must convert wherever they fall, and reading back must drop the CR LF.
TEST(Pages, DiskFormAtEveryOffset) {
  for (std::size_t at = 0; at < 17; ++at) {
    SCOPED_TRACE(at);
    std::string text(20, 'a');
    std::string expected = text;
    text.insert(at, "ä\n");
    expected.insert(at, "\xE4\r\n");
    EXPECT_EQ(PageToDisk(text), expected);
    EXPECT_EQ(PageFromDisk(expected), std::string(20, 'a').insert(at, "ä"));
  }
}

// PageFromDisk removes each CR LF and each lone LF but keeps a lone CR. A template line's CR CR LF
// therefore reads back as one CR.
TEST(Pages, ReadBackDropsEachCrLfSoTemplateLinesKeepOneCr) {
  EXPECT_EQ(PageFromDisk("<HTML>\r\r\n<tr>M\xE4rz</tr>\r\n</HTML>\r\r\n"s),
            "<HTML>\r<tr>März</tr></HTML>\r");
  EXPECT_EQ(PageFromDisk("a\nb\rc"), "ab\rc");
}

}  // namespace
}  // namespace ratimo
