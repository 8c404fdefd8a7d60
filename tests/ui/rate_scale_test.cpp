#include <gtest/gtest.h>

#include "common/network_mode.h"
#include "ui/core/rate_scale.h"

namespace ratimo::ui {
namespace {

struct Polls {
  std::int32_t product;
  bool symmetric;
  std::int32_t maxRx, maxTx;
  std::int64_t rx, tx;
  int count;
  std::int32_t wantRx, wantTx;
};

TEST(RateScale, RaisesOneStepAfterTheFourthOvershoot) {
  const Polls cases[] = {
      // 80 % between 768 and 1024 is 972: above it the candidate is 1024.
      {Orvel, false, 768, 128, 973, 0, 4, 1024, 128},
      {Orvel, false, 768, 128, 973, 0, 3, 768, 128},
      {Orvel, false, 768, 128, 972, 0, 8, 768, 128},
      // 3000 kbit/s points at 3072, yet the scale climbs one step at a time.
      {Orvel, false, 768, 128, 3000, 0, 4, 1024, 128},
      {Orvel, false, 768, 128, 3000, 0, 8, 1536, 192},
      {Orvel, false, 1024, 128, 1800, 0, 4, 1536, 192},
      {Orvel_Business, false, 2048, 384, 2300, 0, 4, 2304, 256},
      {Orvel_Business, false, 2048, 384, 2252, 0, 4, 2048, 384},
      {Orvel_Business, false, 2048, 192, 3000, 0, 8, 3072, 384},
      // A symmetric business line moves both maxima together.
      {Orvel_Business, true, 256, 256, 500, 0, 4, 512, 512},
      {Orvel_Business, true, 256, 256, 460, 0, 4, 256, 256},
      // Upload: above T + 2/3 T (or T + 80 from 3072 on), the product's target.
      {Orvel, false, 768, 128, 0, 214, 4, 768, 256},
      {Orvel, false, 768, 128, 0, 213, 4, 768, 128},
      {Orvel, false, 1536, 192, 0, 400, 4, 1536, 384},
      {Orvel, false, 3072, 384, 0, 465, 4, 3072, 512},
      {Orvel, false, 3072, 384, 0, 464, 4, 3072, 384},
      {Orvel_Business, false, 2304, 256, 0, 430, 4, 2304, 512},
      {Orvel_Business, true, 256, 256, 0, 2000, 8, 256, 256},
      // Satellite lines keep their scale whatever comes.
      {Orvel_Satellite, false, 768, 128, 100000, 100000, 8, 768, 128},
      // Rates far beyond 32 bits of kbit/s.
      {Orvel, false, 768, 128, std::int64_t{1} << 40, 0, 4, 1024, 128},
  };
  for (const Polls& c : cases) {
    RateScale scale(c.product, c.symmetric, c.maxRx, c.maxTx);
    for (int i = 0; i < c.count; ++i) scale.Feed(c.rx, c.tx);
    EXPECT_EQ(scale.maxRx(), c.wantRx) << c.product << " " << c.rx << "x" << c.count;
    EXPECT_EQ(scale.maxTx(), c.wantTx) << c.product << " " << c.tx << "x" << c.count;
  }
}

TEST(RateScale, LowerReadingsDoNotResetTheCount) {
  RateScale scale(Orvel, false, 768, 128);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(scale.Feed(1000, 0));
    EXPECT_FALSE(scale.Feed(10, 0));
  }
  EXPECT_TRUE(scale.Feed(1000, 0));
  EXPECT_EQ(scale.maxRx(), 1024);
}

TEST(RateScale, ResetFollowsTheProduct) {
  RateScale scale(Orvel, false, 3072, 512);
  scale.Reset(Orvel_Business, true);
  EXPECT_EQ(scale.maxRx(), 256);
  EXPECT_EQ(scale.maxTx(), 256);
  scale.Reset(Orvel, false);
  EXPECT_EQ(scale.maxRx(), 768);
  EXPECT_EQ(scale.maxTx(), 128);
  EXPECT_TRUE(ScaleTable(Orvel_Satellite, false).empty());
  EXPECT_EQ(ScaleTable(Orvel_Business, false).size(), 6u);
}

}  // namespace
}  // namespace ratimo::ui
