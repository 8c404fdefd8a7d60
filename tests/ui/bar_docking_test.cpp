// Docking against a desktop laid out by hand.
#include <gtest/gtest.h>

#include "platform/fake/app_bar_fake.h"
#include "ui/core/bar_docking.h"

namespace ratimo::ui {
namespace {

// The same 1024 by 768 screen for every case.
constexpr Rect kScreen{0, 0, 1024, 768};
// Window ids the fake keys its struts and edge owners by.
constexpr IAppBar::Window kBar = 7, kPanel = 9, kOtherBar = 11;

BarState At(std::int32_t edge, bool autoHide) {
  BarState state;
  state.edge = edge;
  state.autoHide = autoHide;
  // Per edge: 44 pixels across at the sides, 30 at top and bottom, as the docked rects in the
  // cases show.
  state.thickness = {44, 30, 44, 30};
  return state;
}

TEST(BarDocking, TakesTheScreenWithoutOtherDocksAndReservesItsStrip) {
  fake::FakeAppBar desktop;
  // Strut values run left, right, top and bottom widths, then a start and end for each edge; this
  // panel reserves the top 24 pixels over x 0 to 1023.
  desktop.struts[kPanel] = {0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0};  // a panel along the top
  BarDocking docking(desktop);
  struct Case { std::int32_t edge; Rect shown; std::array<std::uint32_t, 12> strut; };
  // The right bar starts below the panel at y 24 and reserves 44 over y 24 to 767. The top bar
  // sits under the panel at 24 to 54 and reserves 54, counted from the screen's top. The bottom
  // bar takes 738 to 768.
  const Case cases[] = {
      {kEdgeRight, {980, 24, 1024, 768}, {0, 44, 0, 0, 0, 0, 24, 767, 0, 0, 0, 0}},
      {kEdgeTop, {0, 24, 1024, 54}, {0, 0, 54, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
      {kEdgeBottom, {0, 738, 1024, 768}, {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1023}},
  };
  for (const Case& c : cases) {
    BarState state = At(c.edge, false);
    const DockedPlace place = docking.Apply(kBar, state, kScreen);
    EXPECT_EQ(place.shown, c.shown) << c.edge;
    EXPECT_EQ(desktop.struts[kBar], c.strut) << c.edge;
    EXPECT_FALSE(place.autoHideRefused);
  }
}

TEST(BarDocking, AutoHiddenBarReservesNothingAndHoldsItsEdgeUntilItLeaves) {
  fake::FakeAppBar desktop;
  desktop.struts[kPanel] = {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1023};
  {
    BarDocking docking(desktop);
    BarState state = At(kEdgeBottom, true);
    const DockedPlace place = docking.Apply(kBar, state, kScreen);
    // Hidden over the whole screen's edge, two pixels left to touch.
    EXPECT_EQ(place.shown, (Rect{0, 738, 1024, 768}));
    EXPECT_EQ(place.hidden, (Rect{0, 766, 1024, 796}));
    // An auto-hidden bar reserves no strip, yet owns its edge in the fake's edgeOwners.
    EXPECT_EQ(desktop.struts[kBar], (std::array<std::uint32_t, 12>{}));
    EXPECT_EQ(desktop.edgeOwners.at(kEdgeBottom), kBar);
    // Moving to another edge gives the first one back.
    state.edge = kEdgeLeft;
    docking.Apply(kBar, state, kScreen);
    EXPECT_FALSE(desktop.edgeOwners.count(kEdgeBottom));
    EXPECT_EQ(desktop.edgeOwners.at(kEdgeLeft), kBar);
  }
  // Destroying the BarDocking at the end of the block released every edge it held.
  EXPECT_TRUE(desktop.edgeOwners.empty());
}

TEST(BarDocking, AutoHideIsRefusedWhereAnotherBarHides) {
  fake::FakeAppBar desktop;
  // Another window owns the bottom edge before this bar docks.
  desktop.edgeOwners[kEdgeBottom] = kOtherBar;
  BarDocking docking(desktop);
  BarState state = At(kEdgeBottom, true);
  const DockedPlace place = docking.Apply(kBar, state, kScreen);
  EXPECT_TRUE(place.autoHideRefused);
  // Apply clears autoHide in the caller's state when the edge is taken.
  EXPECT_FALSE(state.autoHide);
  EXPECT_EQ(place.shown, (Rect{0, 738, 1024, 768}));
  EXPECT_EQ(desktop.struts[kBar][3], 30u);  // docked and reserving its strip instead
  EXPECT_EQ(desktop.edgeOwners.at(kEdgeBottom), kOtherBar);
}

TEST(BarDocking, FloatingBarReservesAndClaimsNothingAndStaysOnTheScreen) {
  fake::FakeAppBar desktop;
  BarDocking docking(desktop);
  struct Case { Rect stored, shown; };
  const Case cases[] = {
      {{100, 100, 640, 130}, {100, 100, 640, 130}},
      {{900, 750, 1440, 780}, {484, 738, 1024, 768}},   // from a larger screen
      {{-50, -20, 490, 10}, {0, 0, 540, 30}},
      {{-10, 5, 2038, 35}, {0, 5, 2048, 35}},           // wider than the screen: its left side shows
  };
  for (const Case& c : cases) {
    BarState state = At(kEdgeBottom, true);
    // Docking auto-hidden at the bottom first gives the bar an edge, so the checks below show that
    // floating releases it.
    docking.Apply(kBar, state, kScreen);
    ASSERT_EQ(desktop.edgeOwners.at(kEdgeBottom), kBar);
    state.edge = kEdgeFloating;
    state.floating = c.stored;
    const DockedPlace place = docking.Apply(kBar, state, kScreen);
    EXPECT_EQ(place.shown, c.shown);
    EXPECT_EQ(place.hidden, c.shown);
    EXPECT_EQ(state.floating, c.shown);  // stored where it shows
    EXPECT_FALSE(place.autoHide);
    EXPECT_TRUE(state.autoHide);         // back at an edge it hides again
    EXPECT_EQ(desktop.struts[kBar], (std::array<std::uint32_t, 12>{}));
    EXPECT_TRUE(desktop.edgeOwners.empty());
  }
}

TEST(BarDocking, DragPreviewReservesNothingYet) {
  fake::FakeAppBar desktop;
  BarDocking docking(desktop);
  BarState state = At(kEdgeRight, false);
  docking.Apply(kBar, state, kScreen);
  const auto reserved = desktop.struts[kBar];
  // Preview returns the rect at the top edge over the full width, while the strut from the earlier
  // Apply stays untouched.
  EXPECT_EQ(docking.Preview(kBar, state, kEdgeTop, kScreen), (Rect{0, 0, 1024, 30}));
  EXPECT_EQ(desktop.struts[kBar], reserved);
}

}  // namespace
}  // namespace ratimo::ui
