// The options pages' rules: which controls the choices leave usable, and what apply writes.
#include <gtest/gtest.h>

#include "common/network_mode.h"
#include "ui/core/options_pages.h"

namespace ratimo::ui {
namespace {

// Each case feeds one network choice through the three functions that read it: the control state,
// ModeFor and ApplyNetwork. This keeps what the page enables and the mode that gets stored from
// drifting apart.
TEST(OptionsPages, NetworkPageControlsAndModeFollowTheChoices) {
  struct Case {
    const char* name;
    NetworkChoice choice;
    NetworkControls controls;
    std::int32_t mode;
  };
  // Traced from the cases: LAN mode needs both multi-PC and router, and a router ticked while
  // single PC is ignored. The router box is enabled only once multi-PC is chosen, and the adapter
  // list only once the router is ticked as well. Satellite gives Satellite mode whatever the
  // radios say and shows only the DVB adapter.
  const Case cases[] = {
      {"single PC", {Orvel, false, false, false}, {false, true, false, false, false}, RAS},
      {"single PC, router ticked earlier", {Orvel, false, false, true}, {false, true, false, false, false}, RAS},
      {"multi-PC without router", {Orvel, false, true, false}, {false, true, true, false, false}, RAS},
      {"multi-PC with router", {Orvel, false, true, true}, {false, true, true, true, false}, LAN},
      {"business", {Orvel_Business, true, false, false}, {true, true, false, false, false}, RAS},
      {"satellite whatever the radios", {Orvel_Satellite, false, true, true}, {false, false, false, false, true}, Satellite},
  };
  for (const Case& c : cases) {
    const NetworkControls got = NetworkControlState(c.choice);
    EXPECT_EQ(got.symmetricShown, c.controls.symmetricShown) << c.name;
    EXPECT_EQ(got.environmentShown, c.controls.environmentShown) << c.name;
    EXPECT_EQ(got.routerEnabled, c.controls.routerEnabled) << c.name;
    EXPECT_EQ(got.lanListEnabled, c.controls.lanListEnabled) << c.name;
    EXPECT_EQ(got.dvbShown, c.controls.dvbShown) << c.name;
    EXPECT_EQ(ModeFor(c.choice), c.mode) << c.name;
    // A fresh default profile for each case, so the stored mode comes from this choice alone and
    // not from the previous case.
    UiProfile profile;
    ApplyNetwork(profile, c.choice);
    EXPECT_EQ(profile.mode, c.mode) << c.name;
  }
}

// NetworkFrom starts from the profile's own values, so applying it unchanged returns false. The
// return value asks for a new scale. Changing multi-PC, router or the adapter leaves it false;
// only the symmetric setting or the product turns it true.
TEST(OptionsPages, NetworkApplyWritesBitsAndAsksForANewScaleOnlyWhenTheLineChanged) {
  UiProfile profile;
  profile.product = Orvel_Business;
  NetworkChoice choice = NetworkFrom(profile);
  EXPECT_FALSE(ApplyNetwork(profile, choice));
  choice.multiPc = choice.router = true;
  choice.lanAdapter = "eth1";
  EXPECT_FALSE(ApplyNetwork(profile, choice));
  // Multi-PC, router and symmetric are flags packed into the single accessBits field.
  EXPECT_EQ(profile.accessBits, kMultiPc | kRouter);
  EXPECT_EQ(profile.lanAdapter, "eth1");
  choice.symmetric = true;
  // Ticking symmetric on the business product changes the line, so this apply asks for a new
  // scale.
  EXPECT_TRUE(ApplyNetwork(profile, choice));
  EXPECT_EQ(profile.accessBits, kMultiPc | kRouter | kSymmetric);
  // The symmetric box belongs to the business line: with another product it means nothing.
  choice.product = Orvel;
  // A product switch is a line change too, and the symmetric bit is cleared even though the choice
  // still has it ticked.
  EXPECT_TRUE(ApplyNetwork(profile, choice));
  EXPECT_EQ(profile.accessBits & kSymmetric, 0u);
}

TEST(OptionsPages, AdapterIdentityKeepsAtMost255BytesWithoutSplittingACharacter) {
  UiProfile profile;
  NetworkChoice choice = NetworkFrom(profile);
  struct Case { std::string identity; std::size_t kept; };
  const Case cases[] = {{std::string(255, 'a'), 255}, {std::string(256, 'a'), 255}, {std::string(300, 'a'), 255},
                        // 254 bytes, then "ä" (2 bytes) would end at 256: the "ä" goes whole.
                        {std::string(254, 'a') + "\xC3\xA4", 254}};
  for (const Case& c : cases) {
    choice.lanAdapter = choice.satelliteAdapter = c.identity;
    ApplyNetwork(profile, choice);
    EXPECT_EQ(profile.lanAdapter, c.identity.substr(0, c.kept));
    EXPECT_EQ(profile.satelliteAdapter, c.identity.substr(0, c.kept));
    // The record holds it with its terminator and reads it back unchanged.
    const auto bytes = EncodeProfile(profile);
    // The LAN adapter's field starts at byte 32 of the record and is 256 bytes long. So byte 32 +
    // kept must be the terminator; with 255 bytes kept, that is the field's last byte.
    EXPECT_EQ(bytes[32 + c.kept], 0);
    EXPECT_EQ(DecodeProfile(bytes).lanAdapter, profile.lanAdapter);
  }
}

// The display choices follow the display switch. The "when" choice also needs RAS mode: with LAN
// it stays disabled while the kind choice is enabled.
TEST(OptionsPages, GeneralPageEnablesTheDisplayChoicesOnlyWithTheDisplayOn) {
  struct Case { bool displayOn; std::int32_t mode; bool when, kind; };
  for (const Case& c : {Case{true, RAS, true, true}, Case{true, LAN, false, true}, Case{false, RAS, false, false},
                        Case{false, Satellite, false, false}}) {
    GeneralChoice choice;
    choice.displayOn = c.displayOn;
    const GeneralControls got = GeneralControlState(choice, c.mode);
    EXPECT_EQ(got.whenEnabled, c.when) << c.displayOn << c.mode;
    EXPECT_EQ(got.kindEnabled, c.kind) << c.displayOn << c.mode;
  }
  UiProfile profile;
  profile.displayFlags = kDisplayOn | kCompactOnTop | kCompactGraph;
  GeneralChoice choice = GeneralFrom(profile);
  choice.onlyWhileConnected = choice.compact = choice.logging = choice.startWithSystem = true;
  ApplyGeneral(profile, choice);
  // The window's own flags (on top, graph) stay as they were.
  EXPECT_EQ(profile.displayFlags, kDisplayOn | kOnlyWhileConnected | kCompactWindow | kCompactOnTop | kCompactGraph);
  EXPECT_EQ(profile.logging, 1);
  EXPECT_EQ(profile.startWithSystem, 1);
}

// The box is shown only while tapiMonitor is zero, hence the inverted expectations.
TEST(OptionsPages, MonitoringBoxOnlyWhileMonitoringIsOff) {
  UiProfile profile;
  profile.tapiMonitor = 1;
  EXPECT_FALSE(MonitoringBoxShown(profile));
  profile.tapiMonitor = 0;
  EXPECT_TRUE(MonitoringBoxShown(profile));
}

}  // namespace
}  // namespace ratimo::ui
