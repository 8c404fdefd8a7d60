// The wizard's switches: first letters in any case, left to right.
#include <gtest/gtest.h>

#include "check/core/start_options.h"

namespace ratimo::check {
namespace {

TEST(StartOptions, SwitchesTakeEffectInTheirOrder) {
  struct Case {
    const char* line;
    bool setup;
    int profile;
    bool binding;
    std::optional<std::uint32_t> mask;
    std::optional<int> update;
  };
  // Each row is a command line and what it must yield. Order matters: "/s /p3" leaves bindingCheck
  // off while "/p3 /s" turns it on. "/p9" is refused and leaves profile 0, and "/u34" falls back
  // to kind 2 as a bare "/u" does.
  const Case cases[] = {
      {"", false, 0, false, {}, {}},
      {"/s /p3", true, 3, false, {}, {}},
      {"/p3 /s", true, 3, true, {}, {}},
      {"-P4", false, 4, true, {}, {}},
      {"/p9", false, 0, false, {}, {}},
      {"/p3/p9", false, 3, true, {}, {}},
      {"/setup", true, 0, false, {}, {}},
      {"/m1F", false, 0, false, 0x1F, {}},
      {"/mzz", false, 0, false, {}, {}},
      {"/u", false, 0, false, {}, 2},
      {"/u3", false, 0, false, {}, 3},
      {"/u3 ", false, 0, false, {}, 3},
      {"/u34", false, 0, false, {}, 2},
      {"/x /q", false, 0, false, {}, {}},
  };
  for (const Case& c : cases) {
    // Names the failing command line in each expectation's message.
    SCOPED_TRACE(c.line);
    const StartOptions o = ParseStartOptions(c.line);
    EXPECT_EQ(o.setupMode, c.setup);
    EXPECT_EQ(o.driverProfile, c.profile);
    EXPECT_EQ(o.bindingCheck, c.binding);
    EXPECT_EQ(o.ispMask, c.mask);
    EXPECT_EQ(o.updateKind, c.update);
  }
}

}  // namespace
}  // namespace ratimo::check
