/*
 * Checks the text and numbers the displays build from byte rates, and the error messages that add
 * a code and its meaning. Rates arrive in bytes per second and are shown in kbit/s, i.e. times 8
 * divided by 1000: 96000 bytes gives 768. The tooltip, bar and compact digits format that value in
 * their own ways. MakeDisplayValues turns rates into gauge positions against the maxima and
 * decides per mode whether the test is offered.
 */
#include <gtest/gtest.h>

#include "ui/core/display_values.h"
#include "ui/core/error_text.h"
#include "ui/core/rate_text.h"
#include "ui/core/service_errors.h"

namespace ratimo::ui {
namespace {

// Truncates rather than rounds: 124 bytes is 0.992 kbit/s, shown as 0, and 125 bytes gives 1.
TEST(RateText, TooltipShowsKbitsTruncated) {
  struct Case { std::int32_t rx, tx; const char* text; };
  const Case cases[] = {
      {0, 0, "Download 0 kbit/s Upload 0 kbit/s"},
      {124, 125, "Download 0 kbit/s Upload 1 kbit/s"},
      {96000, 16000, "Download 768 kbit/s Upload 128 kbit/s"},
      {2147483647, 1, "Download 17179869 kbit/s Upload 0 kbit/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(TooltipText(c.rx, c.tx), c.text);
}

// Zero is written as plain "0", while 1 byte, a non-zero rate below 100, gets "0.0". The largest
// int32 times 8 is about 17 billion, so the arithmetic needs 64 bits.
TEST(RateText, BarWritesOneDecimalBelowHundredOnly) {
  struct Case { std::int32_t bytes; const char* text; };
  const Case cases[] = {
      {0, "0"},            {1, "0.0"},        {12487, "99.9"},  {12500, "100"},
      {12624, "100"},      {96000, "768"},    {-125, "-1"},
      // Above 268 MB/s eight times the rate needs more than 32 bits.
      {2147483647, "17179869"},
  };
  for (const Case& c : cases) EXPECT_EQ(BarNumberText(c.bytes), c.text) << c.bytes;
}

// CompactNumber is the whole kbit/s value. DigitCells right-aligns it in four space-padded cells
// and keeps only the last four digits, so 10000 shows as "0000".
TEST(RateText, CompactDigitsShowTheLastFourOfAnyRate) {
  struct Case { std::int32_t bytes; std::int64_t number; const char* cells; };
  const Case cases[] = {
      {0, 0, "   0"},          {124, 0, "   0"},         {125, 1, "   1"},
      {96000, 768, " 768"},    {1250000, 10000, "0000"}, {2147483647, 17179869, "9869"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompactNumber(c.bytes), c.number) << c.bytes;
    EXPECT_EQ(DigitCells(c.number), c.cells) << c.bytes;
  }
}

// 200000 bytes is 1600 kbit/s, beyond the 768 maximum, so an active gauge stops at 768. 8000 bytes
// is 64 kbit/s upload. Only RAS without a connection shows 0 and offers the test.
TEST(DisplayValues, OfflineDialUpShowsZeroAndOffersTheTest) {
  struct Case { std::int32_t mode; bool online; std::int32_t rxGauge; bool test; };
  const Case cases[] = {
      {1, false, 0, true},     // RAS without connection
      {1, true, 768, false},   // RAS online: the gauge stops at the maximum
      {2, false, 768, false},  // LAN always measures
      {3, false, 768, false},
  };
  for (const Case& c : cases) {
    const DisplayValues v = MakeDisplayValues(200000, 8000, c.online, c.mode, 768, 128);
    EXPECT_EQ(v.rxGauge, c.rxGauge) << c.mode << c.online;
    EXPECT_EQ(v.txGauge, c.test ? 0 : 64);
    EXPECT_EQ(v.testEnabled, c.test);
  }
  // A negative rate is clamped to the bottom of the gauge.
  EXPECT_EQ(MakeDisplayValues(-500, 0, true, 2, 768, 128).rxGauge, 0);
}

// WithError appends a blank line, the code in hex and its German meaning. DiagnosticLine puts the
// call's name and the code on one line.
TEST(ErrorText, NamesTheCodeAndWhatItMeans) {
  EXPECT_EQ(WithError("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.", RPC_S_SERVER_UNAVAILABLE),
            "Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.\n\nFehler 0x800706BA\n"
            "Der RPC-Server ist nicht verfügbar.");
  EXPECT_EQ(DiagnosticLine("put_DslOptimized", E_ACCESSDENIED),
            "put_DslOptimized: 0x80070005, Zugriff verweigert. Diese Änderung erfordert die Berechtigung eines "
            "Administrators.");
}

}  // namespace
}  // namespace ratimo::ui
