/*
 * Stateless integer geometry for the rate bar, with rectangles whose right and bottom are
 * exclusive. It places the bar at an edge or keeps it on screen, builds the strut and the hidden
 * place, interpolates slides, proposes an edge for a drag, snaps a dragged thickness, decides
 * auto-hiding and lays out the controls along the bar. The docking and drag code combine these
 * functions.
 */
#include "ui/core/bar_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace ratimo::ui {
namespace {

// One control along the bar: its length along and across the bar (0 across = full width),
// and the gap after it.
struct Slot {
  BarControl control;
  std::int32_t along, across, gapAfter;
};

// Gauges are 18 px across, buttons are 26 px square, and the first control begins 4 px in from the
// bar's start.
constexpr std::int32_t kGaugeThickness = 18;
constexpr std::int32_t kButton = 26;
constexpr std::int32_t kStart = 4;
// The inner border's width that sizes a docked bar.
constexpr std::int32_t kSizingBorder = 4;

}  // namespace

Rect KeptOnScreen(const Rect& window, const Rect& screen) {
  // min then max: when the window is wider than the screen the max wins and it starts at
  // screen.left. Example: left 1900, width 200 on 0..1920 gives min(1900, 1720) = 1720.
  const std::int32_t left = std::max(std::min(window.left, screen.right - window.width()), screen.left);
  const std::int32_t top = std::max(std::min(window.top, screen.bottom - window.height()), screen.top);
  return {left, top, left + window.width(), top + window.height()};
}

bool EdgeAllowed(std::int32_t edge, std::uint32_t allowed) {
  switch (edge) {
    case kEdgeLeft: case kEdgeRight: return allowed & kAllowSides;
    case kEdgeTop: case kEdgeBottom: return allowed & kAllowTopBottom;
    case kEdgeFloating: return allowed & kAllowFloating;
    // An unknown edge value is never allowed.
    default: return false;
  }
}

bool Vertical(std::int32_t edge) { return edge == kEdgeLeft || edge == kEdgeRight; }

Rect DockedRect(const Rect& area, std::int32_t edge, std::int32_t thickness) {
  Rect r = area;
  switch (edge) {
    case kEdgeLeft: r.right = r.left + thickness; break;
    case kEdgeTop: r.bottom = r.top + thickness; break;
    case kEdgeRight: r.left = r.right - thickness; break;
    case kEdgeBottom: r.top = r.bottom - thickness; break;
    default: break;
  }
  return r;
}

std::array<std::uint32_t, 12> StrutPartial(const Rect& d, std::int32_t edge, Size screen) {
  std::array<std::uint32_t, 12> s{};
  // Negative values become 0, because the strut fields are unsigned.
  auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
  switch (edge) {
    // EWMH order: widths for left, right, top and bottom, then a start/end pair for each edge,
    // with inclusive ends, hence the -1. Example: at the bottom of a 1080-high screen, top 1050
    // reserves 30.
    case kEdgeLeft: s[0] = u(d.right); s[4] = u(d.top); s[5] = u(d.bottom - 1); break;
    case kEdgeRight: s[1] = u(screen.width - d.left); s[6] = u(d.top); s[7] = u(d.bottom - 1); break;
    case kEdgeTop: s[2] = u(d.bottom); s[8] = u(d.left); s[9] = u(d.right - 1); break;
    case kEdgeBottom: s[3] = u(screen.height - d.top); s[10] = u(d.left); s[11] = u(d.right - 1); break;
    default: break;
  }
  return s;
}

Rect HiddenRect(const Rect& shown, std::int32_t edge, Size screen, std::int32_t border) {
  Rect r = shown;
  const std::int32_t w = shown.width(), h = shown.height();
  switch (edge) {
    // Left and top shift the bar out by all but 2*border. Right and bottom are placed from the
    // screen size, not from the shown place. Example: width 44 at left 0 gives -42..2.
    case kEdgeLeft: r.left -= w - 2 * border; r.right = r.left + w; break;
    case kEdgeTop: r.top -= h - 2 * border; r.bottom = r.top + h; break;
    case kEdgeRight: r.left = screen.width - 2 * border; r.right = r.left + w; break;
    case kEdgeBottom: r.top = screen.height - 2 * border; r.bottom = r.top + h; break;
    default: break;
  }
  return r;
}

Rect SlideRect(const Rect& from, const Rect& to, std::int64_t elapsedMs) {
  // Elapsed times at or beyond kSlideMs return the target exactly; negative times count as 0,
  // giving `from`.
  if (elapsedMs >= kSlideMs) return to;
  const std::int64_t t = std::max<std::int64_t>(elapsedMs, 0);
  auto mix = [t](std::int32_t a, std::int32_t b) {
    // The product is 64-bit so large coordinates cannot overflow. Example: 0 to 100 at t = 200
    // gives 50.
    return static_cast<std::int32_t>(a + (static_cast<std::int64_t>(b) - a) * t / kSlideMs);
  };
  return {mix(from.left, to.left), mix(from.top, to.top), mix(from.right, to.right), mix(from.bottom, to.bottom)};
}

std::int32_t ProposeEdge(std::int32_t x, std::int32_t y, Size screen, std::uint32_t allowed, bool ctrl,
                         Size scrollBar) {
  if (allowed & kAllowFloating) {
    // The floating zone is the screen minus a strip of the scroll-bar size on each side; Ctrl
    // floats the bar anywhere.
    const Rect inner{scrollBar.width, scrollBar.height, screen.width - scrollBar.width,
                     screen.height - scrollBar.height};
    if (ctrl || inner.Contains(x, y)) return kEdgeFloating;
  }
  const std::int64_t dx = x - screen.width / 2, dy = y - screen.height / 2;
  const bool sidesAllowed = allowed & kAllowSides, topBottomAllowed = allowed & kAllowTopBottom;
  // |dy|/height > |dx|/width, cross-multiplied in 64 bits, picks top or bottom; ties go to the
  // sides. Example: (960, 5) on 1920x1080 gives dx 0, dy -535, so top. Without top and bottom
  // allowed, the result is always a side.
  if (topBottomAllowed &&
      (!sidesAllowed || std::int64_t{screen.height} * std::llabs(dx) < std::llabs(dy) * screen.width))
    return dy < 0 ? kEdgeTop : kEdgeBottom;
  return dx < 0 ? kEdgeLeft : kEdgeRight;
}

// Docked: 44 wide at the sides, 30 high at top and bottom; floating: 540 by 30.
NaturalBar NaturalBarSize() { return {{44, 30}, {540, 30}}; }

bool OnInnerBorder(std::int32_t edge, Size client, std::int32_t x, std::int32_t y) {
  switch (edge) {
    // The sizing border is the kSizingBorder pixels on the side facing the screen's interior.
    case kEdgeLeft: return x >= client.width - kSizingBorder;
    case kEdgeTop: return y >= client.height - kSizingBorder;
    case kEdgeRight: return x < kSizingBorder;
    case kEdgeBottom: return y < kSizingBorder;
    default: return false;
  }
}

std::int32_t SizedThickness(std::int32_t edge, std::int32_t wanted, Size docked, Size screen) {
  const bool vertical = Vertical(edge);
  const std::int32_t step = vertical ? 1 : docked.height;
  const std::int32_t least = vertical ? docked.width : docked.height;
  // most is raised to least so that the clamp's bounds stay ordered on small screens.
  const std::int32_t most = std::max((vertical ? screen.width : screen.height) / 2 / step * step, least);
  // Rounds to the nearest step; negative wishes count as 0 and then clamp to least. Example: top,
  // wanted 75, step 30: (75 + 15) / 30 * 30 = 90, within 30..540 on a 1080-high screen.
  const std::int32_t snapped = (std::max(wanted, 0) + step / 2) / step * step;
  return std::clamp(snapped, least, most);
}

bool ShouldHide(const Rect& bar, std::int32_t x, std::int32_t y, bool active, Size doubleClick) {
  // The bar is widened by twice the double-click size on every side.
  const Rect near{bar.left - 2 * doubleClick.width, bar.top - 2 * doubleClick.height,
                  bar.right + 2 * doubleClick.width, bar.bottom + 2 * doubleClick.height};
  return !active && !near.Contains(x, y);
}

GaugeLengths SplitGauges(std::int32_t free, std::int32_t maxRx, std::int32_t maxTx, std::int32_t margin) {
  // Any non-positive input yields two zero lengths.
  if (free <= 0 || maxRx <= 0 || maxTx <= 0) return {};
  // Example: free 200, maxRx 16000, maxTx 1000: ratio 16, 200 / 17 = 11, so rx = 200 - 11 - 4 =
  // 185 and tx = 185 * 1000 / 16000 = 11.
  const std::int64_t rx = std::max<std::int64_t>(free - free / (maxRx / maxTx + 1) - margin, 0);
  return {static_cast<std::int32_t>(rx), static_cast<std::int32_t>(rx * maxTx / maxRx)};
}

std::array<Rect, kBarControls> LayoutBar(std::int32_t edge, Size client, std::int32_t maxRx, std::int32_t maxTx) {
  const bool vertical = Vertical(edge);
  const std::int32_t along = vertical ? client.height : client.width;
  const std::int32_t across = vertical ? client.width : client.height;
  // 232 (stacked) or 340 (in a row) pixels go to the fixed controls and gaps; the rest goes to the
  // gauges.
  const GaugeLengths gauges = vertical ? SplitGauges(along - 232, maxRx, maxTx, 14)
                                       : SplitGauges(along - 340, maxRx, maxTx, 4);
  // Texts take the full width when stacked; in a row each has a cell of its own.
  const Slot slots[] = {
      {kLogo, 16, 16, 8},
      {kRxValue, vertical ? 18 : 32, vertical ? 0 : 18, 4},
      {kRxUnit, vertical ? 14 : 32, vertical ? 0 : 14, 4},
      {kRxGauge, gauges.rx, kGaugeThickness, 4},
      {kRxLabel, vertical ? 14 : 32, vertical ? 0 : 14, 12},
      {kTxValue, vertical ? 18 : 32, vertical ? 0 : 18, 4},
      {kTxUnit, vertical ? 14 : 32, vertical ? 0 : 14, 4},
      {kTxGauge, gauges.tx, kGaugeThickness, 4},
      {kTxLabel, vertical ? 18 : 32, vertical ? 0 : 18, 4},
      {kModeButton, kButton, kButton, 4},
      {kTestButton, kButton, kButton, 0},
  };
  std::array<Rect, kBarControls> rects{};
  std::int32_t at = kStart;
  for (const Slot& slot : slots) {
    // A slot with across 0 fills the bar's width; any other slot is centred across it.
    const std::int32_t thick = slot.across == 0 ? across : slot.across;
    const std::int32_t offset = (across - thick) / 2;
    // Stacked slots run top to bottom, slots in a row run left to right; each advances `at` by its
    // length plus its gap.
    rects[slot.control] = vertical ? Rect{offset, at, offset + thick, at + slot.along}
                                   : Rect{at, offset, at + slot.along, offset + thick};
    at += slot.along + slot.gapAfter;
  }
  return rects;
}

}  // namespace ratimo::ui
