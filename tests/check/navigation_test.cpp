// The page chain: results choose the next page, Back retraces jumps, a failed step can hold
// the user, and a repair sends the run through the adapters again.
#include <gtest/gtest.h>

#include "check/core/navigation.h"

namespace ratimo::check {
namespace {

TEST(Navigation, ResultsChooseTheNextPageAndBackRetracesTheJump) {
  Navigation nav({}, 0);
  EXPECT_EQ(nav.Next(Page::Intro), 1);
  EXPECT_EQ(nav.Next(Page::Adapters), 2);
  nav.At(Page::AccessProbe).passed = false;
  EXPECT_EQ(nav.Next(Page::AccessProbe), 8);
  EXPECT_EQ(nav.Back(), 2);  // not 7
  EXPECT_EQ(nav.Back(), 1);
  EXPECT_EQ(nav.Back(), 0);
  EXPECT_EQ(nav.Back(), kNoPage);
}

TEST(Navigation, AFailedFirstStepKeepsTheUserOnItsPage) {
  Navigation nav({}, 0);
  nav.At(Page::Adapters).passed = false;
  EXPECT_TRUE(nav.Stays(Page::Adapters));
  EXPECT_FALSE(nav.Stays(Page::Intro));
  EXPECT_TRUE(nav.Stays(Page::DialUpTest)) << "the chain ends there";
  EXPECT_EQ(nav.Next(Page::Adapters), kNoPage);
  EXPECT_TRUE(nav.History().empty());
}

TEST(Navigation, StartOptionsAndTestFlagsShapeTheChain) {
  StartOptions setup;
  setup.setupMode = true;
  EXPECT_EQ(Navigation(setup, 0).At(Page::AccessProbe).nextOk, kNoPage);
  EXPECT_EQ(Navigation({}, test_flags::kLineConfig).At(Page::AccessProbe).nextOk, 3);
  EXPECT_EQ(Navigation({}, 0).At(Page::AccessProbe).nextOk, 4);
  StartOptions binding;
  binding.bindingCheck = true;
  EXPECT_EQ(Navigation(binding, 0).At(Page::Provider).nextOk, 5);
  EXPECT_EQ(Navigation({}, 0).At(Page::Provider).nextFail, 6);
}

TEST(Navigation, ARepairRepeatsFromTheAdaptersInSetupMode) {
  Navigation nav({}, 0);
  nav.repeatFromStart = true;
  EXPECT_EQ(nav.Next(Page::Bindings), 1);
  EXPECT_TRUE(nav.setupMode);
  nav.At(Page::Adapters).nextOk = 2;
  EXPECT_EQ(nav.Next(Page::Adapters), 3);
}

TEST(Navigation, TheHistoryGrowsAsFarAsTheUserGoes) {
  Navigation nav({}, 0);
  nav.At(Page::LineConfig).nextOk = 2;  // a chain that loops, as repeated tests can make it
  for (int i = 0; i < 40; ++i) {
    nav.Next(Page::AccessProbe);
    nav.Next(Page::LineConfig);
  }
  EXPECT_EQ(nav.History().size(), 80u);
}

}  // namespace
}  // namespace ratimo::check
