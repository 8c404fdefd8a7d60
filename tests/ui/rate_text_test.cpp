#include <gtest/gtest.h>

#include "ui/core/error_text.h"
#include "ui/core/rate_text.h"

namespace ratimo::ui {
namespace {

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

TEST(ErrorText, NamesTheCodeAndWhatItMeans) {
  EXPECT_EQ(WithError("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.", RPC_S_SERVER_UNAVAILABLE),
            "Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.\n\nFehler 0x800706BA\n"
            "Der RPC-Server ist nicht verfügbar.");
}

}  // namespace
}  // namespace ratimo::ui
