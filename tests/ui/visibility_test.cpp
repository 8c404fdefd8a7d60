/*
 * Table-driven checks of the UI's visibility rules and its command-line parsing. Each case feeds
 * WantedDisplay, RememberDisplay or ParseCommandLine and compares the result with the expected
 * one.
 */
#include <gtest/gtest.h>

#include "common/network_mode.h"
#include "ui/core/command_line.h"
#include "ui/core/ui_profile.h"
#include "ui/core/visibility.h"

namespace ratimo::ui {
namespace {

TEST(Visibility, ShowsTheChosenKindAlwaysOrOnlyWhileConnected) {
  constexpr std::uint32_t on = kDisplayOn, only = kOnlyWhileConnected, compact = kCompactWindow;
  struct Case { std::uint32_t flags; std::int32_t mode; bool connected; Display current, want; };
  // The rows require the following. kCompactWindow turns Bar into Compact whatever is current.
  // With kOnlyWhileConnected, a disconnected RAS or Satellite mode hides the display while LAN
  // still shows it. Without kDisplayOn nothing shows, even when connected.
  const Case cases[] = {
      {on, RAS, false, Display::None, Display::Bar},
      {on | compact, RAS, false, Display::None, Display::Compact},
      {on | compact, RAS, false, Display::Bar, Display::Compact},
      {on | only, RAS, false, Display::None, Display::None},
      {on | only, RAS, true, Display::None, Display::Bar},
      {on | only, RAS, false, Display::Bar, Display::None},
      {on | only, Satellite, false, Display::Bar, Display::None},
      {on | only, LAN, false, Display::None, Display::Bar},
      {on | only | compact, LAN, false, Display::Bar, Display::Compact},
      {0, LAN, true, Display::Bar, Display::None},
      {only | compact, RAS, true, Display::Compact, Display::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WantedDisplay(c.flags, c.mode, c.connected, c.current), c.want) << c.flags << " " << c.mode;
}

TEST(Visibility, RememberedDisplayKeepsItsKindWhenClosed) {
  // By these expectations, the 0x1 bit follows whether a display is open, the 0x4 bit is set for
  // Compact, cleared for Bar and kept for None, and 0x8 passes through untouched.
  EXPECT_EQ(RememberDisplay(0xD, Display::None), 0xCu);
  EXPECT_EQ(RememberDisplay(0xC, Display::Bar), 0x9u);
  EXPECT_EQ(RememberDisplay(0x0, Display::Compact), 0x5u);
}

TEST(CommandLine, SwitchesAnywhereInAnyCase) {
  // Both "/" and "-" start a switch and letters match in any case. "x/O0y" shows a switch is found
  // inside a longer argument, and separate switches combine.
  struct Case { std::vector<std::string> args; Optimisation optimisation; bool options, console; };
  const Case cases[] = {
      {{}, Optimisation::None, false, false},
      {{"/o1"}, Optimisation::Apply, false, false},
      {{"-O1"}, Optimisation::Apply, false, false},
      {{"/o0"}, Optimisation::Restore, false, false},
      {{"x/O0y"}, Optimisation::Restore, false, false},
      {{"/options"}, Optimisation::None, true, false},
      {{"-OPTIONS"}, Optimisation::None, true, false},
      {{"--console"}, Optimisation::None, false, true},
      {{"--console", "/Options"}, Optimisation::None, true, true},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // Only the argument count tags a failing case.
    EXPECT_EQ(line.optimisation, c.optimisation) << c.args.size();
    EXPECT_EQ(line.openOptions, c.options);
    EXPECT_EQ(line.console, c.console);
  }
}

}  // namespace
}  // namespace ratimo::ui
