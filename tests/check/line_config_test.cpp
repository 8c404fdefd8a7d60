// The configuration document of the function server: rates, FastPath, and what makes it none.
#include <gtest/gtest.h>

#include "check/core/line_config.h"

namespace ratimo::check {
namespace {

TEST(LineConfig, DocumentsAndTheirValues) {
  struct Case {
    const char* document;
    std::uint32_t downstream, upstream;
    bool fastPath, complete;
  };
  const Case cases[] = {
      {"DS 2048\nUS 192\nFP true\n", 2048, 192, true, true},
      {"DS 2048\r\nUS 192\r\nFP TRUE\r\n", 2048, 192, true, true},
      {"US 192\nDS 1024\nDS 16000\nFP False\nFP nein\n", 16000, 192, false, true},  // later lines win
      {"DS 0\nUS 192\n", 0, 192, false, false},
      {"DS 2048\n", 2048, 0, false, false},
      {"Kopfzeile\nDS x\nUS 99999999999\n", 0, 0, false, false},
      {"DS:2048\nUS=192\n", 2048, 192, false, true},  // the value starts at the fourth character, whatever the third
      {"", 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const LineConfig config = ParseLineConfig(c.document);
    EXPECT_EQ(config.downstream, c.downstream);
    EXPECT_EQ(config.upstream, c.upstream);
    EXPECT_EQ(config.fastPath, c.fastPath);
    EXPECT_EQ(config.Complete(), c.complete);
  }
  // A line is read up to 255 characters: a number pushed past them is not seen.
  EXPECT_EQ(ParseLineConfig("DS " + std::string(260, ' ') + "5\nUS 1\n").downstream, 0u);
}

}  // namespace
}  // namespace ratimo::check
