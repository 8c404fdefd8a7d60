/*
 * Checks the text helpers behind the log pages: durations, volumes in MByte laid out by a locale's
 * number settings, the locale the pages use, and HTML table cells with escaped text. A volume is
 * the byte count divided by 1048576, printed first with six decimals and then rounded to two. The
 * rounding tests pin down that order. Negative volumes come from reading the unsigned byte count
 * as signed.
 */
#include "engine/volumelog/page_format.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/volumelog/test_locale.h"

namespace ratimo {
namespace {

// One MByte as FormatVolume counts it, so 1572864 bytes give 1.50.
constexpr std::uint64_t kMByte = 1048576;

TEST(PageFormat, Durations) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00:00 "},          {59, "00:00:59 "},         {3600, "01:00:00 "},
      {3661, "01:01:01 "},       {360000, "100:00:00 "},    {35999, "09:59:59 "},
      {-5, "00:00:00 "},
  };
  // Hours take at least two digits and are not wrapped at 24, so 360000 s gives 100 hours. Every
  // form ends in a space, and negative seconds print as zero.
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(PageFormat, VolumesFollowTheLocale) {
  const PageLocale german = testing::German();
  const PageLocale english = testing::English();
  const PageLocale plain("C");
  struct Case {
    std::uint64_t bytes;
    const char* de;
    const char* en;
    const char* c;
  };
  // Each row gives the byte count and the expected text under German, English and C numbers. C
  // uses no thousands separator.
  const Case cases[] = {
      {1572864, "1,50", "1.50", "1.50"},
      {0, "0,00", "0.00", "0.00"},
      {1024, "0,00", "0.00", "0.00"},
      {5243, "0,01", "0.01", "0.01"},  // 0.005000 after six decimals: rounds up
      {1234 * kMByte, "1.234,00", "1,234.00", "1234.00"},
      {1234567890123, "1.177.375,69", "1,177,375.69", "1177375.69"},
      {~std::uint64_t{0}, "0,00", "0.00", "0.00"},  // -1 byte taken as signed
      {static_cast<std::uint64_t>(-3 * std::int64_t{kMByte}), "-3,00", "-3.00", "-3.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatVolume(c.bytes, german.Numbers()), c.de);
    EXPECT_EQ(FormatVolume(c.bytes, english.Numbers()), c.en);
    EXPECT_EQ(FormatVolume(c.bytes, plain.Numbers()), c.c);
  }
}

TEST(PageFormat, TwoStageRounding) {
  // 0.0249996 MByte prints as 0.025000 first and so ends as 0,03, not 0,02.
  EXPECT_EQ(FormatVolume(26214, testing::German().Numbers()), "0,03");
  EXPECT_EQ(FormatVolume(78643, testing::German().Numbers()), "0,08");
  // 0.0149994 MByte prints as 0.014999 and stays 0,01.
  EXPECT_EQ(FormatVolume(15728, testing::German().Numbers()), "0,01");
  // 9.9999996 MByte: six decimals give 10.000000, which carries into the whole part.
  EXPECT_EQ(FormatVolume(10 * kMByte - 1, testing::German().Numbers()), "10,00");
}

// The layout is set by hand. With negativeOrder 0, -0.5 MByte shows in parentheses, and with 4 it
// shows a trailing " -". leadingZero false drops the 0 before the decimal mark, and groupSize 2
// groups the digits in pairs.
TEST(PageFormat, NumberLayoutVariants) {
  NumberLayout layout;
  layout.negativeOrder = 0;
  layout.leadingZero = false;
  const std::uint64_t minusHalf = static_cast<std::uint64_t>(-std::int64_t{kMByte} / 2);
  EXPECT_EQ(FormatVolume(minusHalf, layout), "(,50)");
  layout.negativeOrder = 4;
  EXPECT_EQ(FormatVolume(minusHalf, layout), ",50 -");
  layout.groupSize = 2;
  EXPECT_EQ(FormatVolume(12345 * kMByte, layout), "1.23.45,00");
}

// ForPages follows LC_ALL, except that plain C still gives German month names. The earlier LC_ALL
// is put back afterwards, so later tests see the same environment.
TEST(PageFormat, PagesFollowTheEnvironmentUnlessItSaysOnlyC) {
  testing::German();  // generates the locales when missing
  const char* saved = std::getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  std::tm march{};
  march.tm_mon = 2;
  march.tm_mday = 1;
  march.tm_year = 103;
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(PageLocale::ForPages().Format("%B", march), "März");
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  EXPECT_EQ(PageLocale::ForPages().Format("%B", march), "March");
  if (saved)
    ::setenv("LC_ALL", restore.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

TEST(PageFormat, CellsEscapeTheirText) {
  std::string row;
  AppendCell(row, Align::kLeft, "A&B <script>\"x\"</script>");
  EXPECT_EQ(row,
            "<td align=\"left\"><font face=\"Verdana\" size=\"2\">A&amp;B &lt;script&gt;&quot;x"
            "&quot;&lt;/script&gt;</font></td>");
}

TEST(PageFormat, CellForms) {
  struct Case {
    Align align;
    const char* text;
    const char* cell;
  };
  // Empty text gives a bare &nbsp cell with no alignment or font, whatever alignment was asked
  // for. kNone leaves out the align attribute.
  const Case cases[] = {
      {Align::kRight, "1,50", "<td align=\"right\"><font face=\"Verdana\" size=\"2\">1,50</font></td>"},
      {Align::kNone, "RAS", "<td><font face=\"Verdana\" size=\"2\">RAS</font></td>"},
      {Align::kLeft, "", "<td>&nbsp</td>"},
      {Align::kRight, "", "<td>&nbsp</td>"},
  };
  for (const Case& c : cases) {
    std::string row;
    AppendCell(row, c.align, c.text);
    EXPECT_EQ(row, c.cell);
  }
}

}  // namespace
}  // namespace ratimo
