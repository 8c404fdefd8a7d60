// The change stamp of the setup configuration word.
#include <gtest/gtest.h>

#include "service/core/config_word.h"

namespace ratimo {
namespace {

TEST(ConfigWord, NewOnlyWhenNonzeroWithAnotherStamp) {
  EXPECT_FALSE(ConfigWordIsNew(0, 0));
  EXPECT_TRUE(ConfigWordIsNew(0x00010102, 0));
  EXPECT_FALSE(ConfigWordIsNew(0x00010102, 0x00010001));  // same stamp, other bits
  EXPECT_TRUE(ConfigWordIsNew(0x00020102, 0x00010102));
  // A word without a stamp is new only while a stamped copy is stored.
  EXPECT_FALSE(ConfigWordIsNew(0x00000102, 0x00000001));
  EXPECT_TRUE(ConfigWordIsNew(0x00000102, 0x00010102));
}

}  // namespace
}  // namespace ratimo
