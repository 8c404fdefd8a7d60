// Drags of the bar on a 1024x768 desktop laid out by hand.
#include <gtest/gtest.h>

#include "platform/fake/app_bar_fake.h"
#include "ui/core/bar_drag.h"

namespace ratimo::ui {
namespace {

constexpr Rect kScreen{0, 0, 1024, 768};
constexpr IAppBar::Window kBar = 7;
// Given to BarDrag; in the first case a move of 4 and 5 pixels stays below it, and no drag starts.
constexpr std::int32_t kDragDistance = 10;

struct Step {
  std::int32_t x, y;
  // ctrl defaults to false, so most steps give only x and y.
  bool ctrl = false;
};

struct Case {
  const char* what;
  std::int32_t edge;  // where the bar is when the button goes down
  Rect place;
  Step press;
  std::vector<Step> moves;
  Rect wantPlace;
  std::int32_t wantEdge;
  bool wantSizing;
  // Only the click case expects no drag to start.
  bool wantStarted = true;
};

TEST(BarDrag, MovesDocksFloatsAndSizesTheBar) {
  const Rect right{980, 0, 1024, 768}, bottom{0, 738, 1024, 768}, floating{100, 100, 640, 130};
  // The floating width is 540. Into the middle the left side is 512 - 270 = 242, with the top at
  // the cursor's y. A floating bar held 50, 10 inside it goes to 350, 290 for a move to 400, 300.
  // The bottom bar's top border, pressed at 739 and moved to 700, asks for 69 and gets two rows of
  // 30, so its top is 708.
  const Case cases[] = {
      {"a click does not undock", kEdgeRight, right, {1000, 384}, {{1004, 389}}, right, kEdgeRight, false, false},
      {"into the middle it floats centred under the cursor", kEdgeRight, right, {1000, 384}, {{512, 384}},
       {242, 384, 782, 414}, kEdgeFloating, false},
      {"Ctrl floats it near an edge", kEdgeRight, right, {1000, 384}, {{1010, 300, true}}, {740, 300, 1280, 330},
       kEdgeFloating, false},
      {"floating it follows the cursor where it was held", kEdgeFloating, floating, {150, 110}, {{400, 300}},
       {350, 290, 890, 320}, kEdgeFloating, false},
      {"floating to the top edge docks it there", kEdgeFloating, floating, {150, 110}, {{400, 300}, {512, 3}},
       {0, 0, 1024, 30}, kEdgeTop, false},
      {"through the middle to the other side", kEdgeRight, right, {1000, 384}, {{512, 384}, {2, 384}},
       {0, 0, 44, 768}, kEdgeLeft, false},
      {"the right bar's left border widens it", kEdgeRight, right, {981, 384}, {{900, 384}}, {899, 0, 1024, 768},
       kEdgeRight, true},
      {"no wider than half the screen", kEdgeRight, right, {981, 384}, {{900, 384}, {100, 384}}, {512, 0, 1024, 768},
       kEdgeRight, true},
      {"no narrower than its controls", kEdgeRight, right, {981, 384}, {{1020, 384}}, right, kEdgeRight, true},
      {"the bottom bar's top border adds whole rows", kEdgeBottom, bottom, {500, 739}, {{500, 700}},
       {0, 708, 1024, 768}, kEdgeBottom, true},
      {"the bottom bar's outer border moves it", kEdgeBottom, bottom, {500, 766}, {{500, 700}},
       {230, 700, 770, 730}, kEdgeFloating, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeAppBar desktop;
    BarDocking docking(desktop);
    BarState state;
    state.edge = c.edge;
    state.thickness = {44, 30, 44, 30};
    state.floating = floating;
    // The bar is docked at its start edge in the fake desktop before the drag begins.
    docking.Apply(kBar, state, kScreen);
    BarDrag drag(docking, kBar, kScreen, state, c.place, c.press.x, c.press.y, kDragDistance);
    Rect place;
    // Only the place from the last move is kept and checked.
    for (const Step& step : c.moves) place = drag.Move(step.x, step.y, step.ctrl);
    EXPECT_EQ(place, c.wantPlace);
    EXPECT_EQ(drag.state().edge, c.wantEdge);
    EXPECT_EQ(drag.sizing(), c.wantSizing);
    EXPECT_EQ(drag.started(), c.wantStarted);
    // What the bar shows is what it keeps when the button comes up.
    if (c.wantEdge == kEdgeFloating)
      EXPECT_EQ(drag.state().floating, place);
    else
      EXPECT_EQ(drag.state().thickness[c.wantEdge], Vertical(c.wantEdge) ? place.width() : place.height());
  }
}

}  // namespace
}  // namespace ratimo::ui
