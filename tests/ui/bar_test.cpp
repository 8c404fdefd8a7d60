/*
 * Checks the bar's rules as plain functions, with no desktop involved. It covers the 48-byte
 * stored record and how a damaged or disallowed record falls back. It also covers the docked,
 * reserved and hidden rectangles per edge, the timed slide and the edge a drag proposes. The
 * remaining tests cover the inner border that sizes a docked bar, when the bar hides, and how the
 * gauges and controls share the bar. Every expected value is worked out for a 1024 by 768 screen.
 */
#include <gtest/gtest.h>

#include "ui/core/bar_geometry.h"
#include "ui/core/bar_state.h"

namespace ratimo::ui {
namespace {

constexpr Size kScreen{1024, 768};
// Natural sizes: docked 44 across at the sides and 30 tall at the top and bottom, floating 540 by
// 30; decoded states fall back to these.
constexpr NaturalBar kNatural{{44, 30}, {540, 30}};
// Every edge may be docked but floating is not allowed, unlike kRateBarAllowed.
constexpr std::uint32_t kDocks = kAllowSides | kAllowTopBottom;

TEST(BarState, RecordRoundTripsAt48Bytes) {
  BarState s;
  s.edge = kEdgeTop;
  s.autoHide = true;
  s.alwaysOnTop = false;
  s.thickness = {44, 30, 44, 30};
  s.floating = {100, 200, 640, 230};
  const auto bytes = EncodeBarState(s);
  ASSERT_EQ(bytes.size(), 48u);
  // Byte 0 holds the record size 48; the floating rect starts at byte 32, with its right side at
  // byte 40, low byte first, so 640 shows as 640 % 256 = 128.
  EXPECT_EQ(bytes[0], 48);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[32], 100);
  EXPECT_EQ(bytes[40], 640 % 256);
  EXPECT_EQ(DecodeBarState(bytes, kRateBarAllowed, kNatural), s);
}

TEST(BarState, WrongSizeOrEdgeFallsBackToTheDefault) {
  BarState stored;
  stored.autoHide = true;
  stored.alwaysOnTop = false;
  struct Case { std::int32_t edge; std::size_t size; std::uint32_t allowed; std::int32_t wantEdge; bool wantAutoHide; };
  // A size other than 48 throws the record away, giving the default right edge with autoHide off;
  // an edge outside the known values or outside the allowed set falls back to right but keeps the
  // stored autoHide.
  const Case cases[] = {
      {kEdgeBottom, 48, kRateBarAllowed, kEdgeBottom, true},  {kEdgeLeft, 48, kRateBarAllowed, kEdgeLeft, true},
      {kEdgeBottom, 40, kRateBarAllowed, kEdgeRight, false},  {kEdgeBottom, 52, kRateBarAllowed, kEdgeRight, false},
      {7, 48, kRateBarAllowed, kEdgeRight, true},             {-1, 48, kRateBarAllowed, kEdgeRight, true},
      {kEdgeFloating, 48, kRateBarAllowed, kEdgeFloating, true}, {kEdgeFloating, 48, kDocks, kEdgeRight, true},
      {kEdgeTop, 48, kAllowSides | kAllowFloating, kEdgeRight, true},
  };
  for (const Case& c : cases) {
    stored.edge = c.edge;
    auto bytes = EncodeBarState(stored);
    bytes.resize(c.size);
    const BarState s = DecodeBarState(bytes, c.allowed, kNatural);
    EXPECT_EQ(s.edge, c.wantEdge) << c.edge << " " << c.size;
    EXPECT_EQ(s.autoHide, c.wantAutoHide) << c.edge << " " << c.size;
    EXPECT_EQ(s.thickness, (std::array<std::int32_t, 4>{44, 30, 44, 30}));
  }
  // With no record at all the default stays on top and floats at the origin in its natural size.
  const BarState fresh = DecodeBarState(std::nullopt, kRateBarAllowed, kNatural);
  EXPECT_EQ(fresh.alwaysOnTop, true);
  EXPECT_EQ(fresh.floating, (Rect{0, 0, 540, 30}));
}

TEST(BarState, StoredSizesGiveWayToTheNaturalOnesAndPositionsStayOnTheScreen) {
  BarState stored;
  stored.thickness = {500, 500, 500, 500};
  // Stored thickness 500 is dropped for the natural sizes; a floating left and top far out of
  // range are clamped to 32767 and -32768, and the rect is rebuilt from the natural 540 by 30.
  stored.floating = {2147483600, -2147483600, 10, 10};
  const BarState s = DecodeBarState(EncodeBarState(stored), kRateBarAllowed, kNatural);
  EXPECT_EQ(s.thickness, (std::array<std::int32_t, 4>{44, 30, 44, 30}));
  EXPECT_EQ(s.floating, (Rect{32767, -32768, 32767 + 540, -32768 + 30}));
}

TEST(BarGeometry, DockedStripStrutAndHiddenPlacePerEdge) {
  struct Case { std::int32_t edge; Rect docked; std::array<std::uint32_t, 12> strut; Rect hidden; };
  // Docked rects keep inside the area, but the strut counts from the screen edge: the bottom bar
  // at 714 reserves 768 - 714 = 54, and side bars reserve y 0 to 743. Hidden rects move to the
  // screen edge with 2 pixels still on it, so the bottom one runs 766 to 796 though the area ends
  // at 744.
  const Case cases[] = {
      {kEdgeLeft, {0, 0, 44, 744}, {44, 0, 0, 0, 0, 743, 0, 0, 0, 0, 0, 0}, {-42, 0, 2, 744}},
      {kEdgeTop, {0, 0, 1024, 30}, {0, 0, 30, 0, 0, 0, 0, 0, 0, 1023, 0, 0}, {0, -28, 1024, 2}},
      {kEdgeRight, {980, 0, 1024, 744}, {0, 44, 0, 0, 0, 0, 0, 743, 0, 0, 0, 0}, {1022, 0, 1066, 744}},
      {kEdgeBottom, {0, 714, 1024, 744}, {0, 0, 0, 54, 0, 0, 0, 0, 0, 0, 0, 1023}, {0, 766, 1024, 796}},
  };
  const Rect area{0, 0, 1024, 744};  // another dock holds the bottom 24 pixels
  for (const Case& c : cases) {
    const Rect docked = DockedRect(area, c.edge, Vertical(c.edge) ? 44 : 30);
    EXPECT_EQ(docked, c.docked) << c.edge;
    EXPECT_EQ(StrutPartial(docked, c.edge, kScreen), c.strut) << c.edge;
    EXPECT_EQ(HiddenRect(docked, c.edge, kScreen, 1), c.hidden) << c.edge;
  }
}

TEST(BarGeometry, SlideMovesLinearlyAndEndsOnTheTarget) {
  const Rect from{0, 766, 1024, 796}, to{0, 738, 1024, 768};
  struct Case { std::int64_t ms; Rect at; };
  // Linear over 400 ms, cut to whole pixels: from 766 to 738 is -28, so at 399 ms the top is 766 -
  // 27 = 739; times before 0 stay at the start, and 400 or more land on the target.
  const Case cases[] = {{-5, from}, {0, from}, {100, {0, 759, 1024, 789}}, {200, {0, 752, 1024, 782}},
                        {399, {0, 739, 1024, 769}}, {400, to}, {100000, to}};
  for (const Case& c : cases) EXPECT_EQ(SlideRect(from, to, c.ms), c.at) << c.ms;
}

TEST(BarGeometry, DragProposesTheEdgeNearestTheCursor) {
  struct Case { std::int32_t x, y; std::uint32_t allowed; bool ctrl; std::int32_t edge; };
  const Case cases[] = {
      // Upper third near the centre line: |dy| × 1024 > |dx| × 768.
      {512, 100, kDocks, false, kEdgeTop},
      {700, 200, kDocks, false, kEdgeTop},
      {800, 200, kDocks, false, kEdgeRight},
      {512, 700, kDocks, false, kEdgeBottom},
      {10, 384, kDocks, false, kEdgeLeft},
      {1000, 384, kDocks, false, kEdgeRight},
      {10, 384, kAllowTopBottom, false, kEdgeBottom},
      {512, 100, kAllowSides, false, kEdgeRight},
      {500, 100, kAllowSides, false, kEdgeLeft},
      // The rate bar floats unless the cursor is within 16 pixels of an edge, or Ctrl is down.
      {512, 384, kRateBarAllowed, false, kEdgeFloating},
      {512, 16, kRateBarAllowed, false, kEdgeFloating},
      {512, 15, kRateBarAllowed, false, kEdgeTop},
      {1008, 384, kRateBarAllowed, false, kEdgeRight},
      {5, 384, kRateBarAllowed, false, kEdgeLeft},
      {5, 384, kRateBarAllowed, true, kEdgeFloating},
  };
  // The sides-only cases split at the centre line x 512, which itself goes right; at the right
  // edge the distance counts from the last pixel, 1023 - 1008 = 15, so x 1008 docks while y 16
  // floats.
  for (const Case& c : cases)
    EXPECT_EQ(ProposeEdge(c.x, c.y, kScreen, c.allowed, c.ctrl, {16, 16}), c.edge) << c.x << "," << c.y;
}

TEST(BarGeometry, InnerBorderSizesTheDockedBarWithinItsLimits) {
  struct Hit { std::int32_t edge; std::int32_t x, y; bool border; };
  // The border lies on the side facing the screen's middle: x 0 to 3 of a right bar, x 40 of a
  // 44-wide left bar, y 26 of a top bar and y 0 of a bottom bar count; a floating bar has none.
  const Hit hits[] = {
      {kEdgeRight, 0, 300, true},   {kEdgeRight, 3, 300, true},  {kEdgeRight, 4, 300, false},
      {kEdgeRight, 43, 300, false}, {kEdgeLeft, 40, 300, true},  {kEdgeLeft, 39, 300, false},
      {kEdgeLeft, 0, 300, false},   {kEdgeTop, 500, 26, true},   {kEdgeTop, 500, 25, false},
      {kEdgeBottom, 500, 0, true},  {kEdgeBottom, 500, 29, false}, {kEdgeFloating, 0, 0, false},
  };
  for (const Hit& h : hits) {
    const Size client = h.edge == kEdgeFloating ? kNatural.floating : Vertical(h.edge) ? Size{44, 768} : Size{1024, 30};
    EXPECT_EQ(OnInnerBorder(h.edge, client, h.x, h.y), h.border) << h.edge << " " << h.x << "," << h.y;
  }
  // Pixels across at the sides, whole rows at the top and bottom, from the natural thickness to
  // half the screen.
  struct Sizing { std::int32_t edge, wanted, thickness; };
  // Sides clamp to 44 through 512, half the width; top and bottom round to the nearest multiple of
  // 30, halves upward (44 gives 30, 45 gives 60, 75 gives 90), capped at 360, the last whole row
  // within half of 768.
  const Sizing sizes[] = {
      {kEdgeRight, 125, 125}, {kEdgeLeft, 45, 45},    {kEdgeRight, 20, 44},   {kEdgeLeft, -300, 44},
      {kEdgeRight, 512, 512}, {kEdgeLeft, 900, 512},  {kEdgeBottom, 30, 30},  {kEdgeBottom, 44, 30},
      {kEdgeBottom, 45, 60},  {kEdgeTop, 69, 60},     {kEdgeTop, 75, 90},     {kEdgeTop, 10, 30},
      {kEdgeBottom, 384, 360}, {kEdgeBottom, 700, 360},
  };
  for (const Sizing& c : sizes)
    EXPECT_EQ(SizedThickness(c.edge, c.wanted, kNatural.docked, kScreen), c.thickness) << c.edge << " " << c.wanted;
}

TEST(BarGeometry, HidesOnlyWhenInactiveAndTheCursorIsAway) {
  const Rect bar{0, 738, 1024, 768};
  struct Case { std::int32_t x, y; bool active, hide; };
  // With the bar's top at 738, y 730 still counts as near and 729 does not; an active bar never
  // hides.
  const Case cases[] = {{500, 750, false, false}, {500, 730, false, false}, {500, 729, false, true},
                        {500, 100, false, true},  {500, 100, true, false}};
  for (const Case& c : cases) EXPECT_EQ(ShouldHide(bar, c.x, c.y, c.active, {4, 4}), c.hide) << c.y;
}

TEST(BarGeometry, GaugesShareTheFreeLengthByTheMaxima) {
  struct Case { std::int32_t free, maxRx, maxTx, margin; GaugeLengths want; };
  // Both gauges get zero when the free length or a maximum is zero or negative, or when the free
  // length is below the margin; equal maxima split evenly, 338 each out of 684.
  const Case cases[] = {{684, 768, 128, 4, {583, 97}}, {684, 256, 256, 4, {338, 338}}, {0, 768, 128, 4, {0, 0}},
                        {684, 0, 128, 4, {0, 0}},      {684, 768, -1, 4, {0, 0}},      {2, 768, 128, 4, {0, 0}}};
  for (const Case& c : cases) {
    const GaugeLengths g = SplitGauges(c.free, c.maxRx, c.maxTx, c.margin);
    EXPECT_EQ(g.rx, c.want.rx) << c.free << " " << c.maxRx << "/" << c.maxTx;
    EXPECT_EQ(g.tx, c.want.tx) << c.free << " " << c.maxRx << "/" << c.maxTx;
  }
}

TEST(BarGeometry, ControlsFollowEachOtherInsideTheBar) {
  for (std::int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom}) {
    // The vertical client is 744 tall, as with another dock holding the bottom 24 pixels.
    const Size client = Vertical(edge) ? Size{44, 744} : Size{1024, 30};
    const auto rects = LayoutBar(edge, client, 768, 128);
    for (int i = 0; i < kBarControls; ++i) {
      const Rect& r = rects[i];
      EXPECT_GE(r.left, 0) << edge << " " << i;
      EXPECT_GE(r.top, 0) << edge << " " << i;
      EXPECT_LE(r.right, client.width) << edge << " " << i;
      EXPECT_LE(r.bottom, client.height) << edge << " " << i;
      if (i > 0) {
        const Rect& before = rects[i - 1];
        // Each control starts no earlier than the one before ends: down the bar for side edges,
        // across it for top and bottom.
        EXPECT_GE(Vertical(edge) ? r.top : r.left, Vertical(edge) ? before.bottom : before.right) << edge << " " << i;
      }
    }
    // Both gauges are 18 pixels thick across the bar at every edge.
    for (int gauge : {kRxGauge, kTxGauge})
      EXPECT_EQ(Vertical(edge) ? rects[gauge].width() : rects[gauge].height(), 18) << edge;
  }
}

}  // namespace
}  // namespace ratimo::ui
