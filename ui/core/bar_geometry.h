// Where the toolbar sits: its rectangle at an edge, the strut it reserves, its hidden place when
// it hides automatically, the slide between two places, the edge a drag proposes, the thickness
// a drag of its inner border gives it, and the places of its controls.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace ratimo::ui {

enum Edge : std::int32_t { kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3, kEdgeFloating = -2 };

// Allowed positions: 1 left and right, 2 top and bottom, 4 floating. The rate bar goes anywhere:
// away from every edge it floats as a small window of its own.
enum AllowedEdges : std::uint32_t { kAllowSides = 1, kAllowTopBottom = 2, kAllowFloating = 4 };
inline constexpr std::uint32_t kRateBarAllowed = kAllowSides | kAllowTopBottom | kAllowFloating;

struct Size {
  std::int32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool Contains(std::int32_t x, std::int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

// `window` moved the least so that it lies on `screen` (its top left corner when it is larger).
Rect KeptOnScreen(const Rect& window, const Rect& screen);

bool EdgeAllowed(std::int32_t edge, std::uint32_t allowed);
bool Vertical(std::int32_t edge);  // docked left or right

// The strip of `thickness` along `edge` of `area` (the screen, without what other docks
// reserve, unless the bar hides automatically and reserves nothing).
Rect DockedRect(const Rect& area, std::int32_t edge, std::int32_t thickness);
// _NET_WM_STRUT_PARTIAL for a bar docked at `edge` on a screen of `screen` size.
std::array<std::uint32_t, 12> StrutPartial(const Rect& docked, std::int32_t edge, Size screen);
// The place of an auto-hidden bar while hidden: two border widths stay on the screen.
Rect HiddenRect(const Rect& shown, std::int32_t edge, Size screen, std::int32_t border);

inline constexpr std::int64_t kSlideMs = 400;
// The slide's place after `elapsedMs`: linear between the two, the target from kSlideMs on.
Rect SlideRect(const Rect& from, const Rect& to, std::int64_t elapsedMs);

// The edge a drag proposes for the cursor at (x, y) on a screen of `screen` size.
std::int32_t ProposeEdge(std::int32_t x, std::int32_t y, Size screen, std::uint32_t allowed, bool ctrl,
                         Size scrollBar);

// The bar's natural sizes: across the edge when docked (width at the sides, height at the top
// and bottom), and as a floating window.
struct NaturalBar {
  Size docked, floating;
};
NaturalBar NaturalBarSize();

// Whether (x, y) in the client area of `client` size lies on the border that sizes a bar
// docked at `edge`: the one facing the screen's interior. A floating bar keeps its size.
bool OnInnerBorder(std::int32_t edge, Size client, std::int32_t x, std::int32_t y);
// The thickness of a bar at `edge` whose inner border was dragged to make it `wanted` thick:
// whole pixels across at the sides, whole rows of the natural height at the top and bottom, at
// least the natural thickness (the controls need it) and at most half the screen, so that
// maximised windows keep room.
std::int32_t SizedThickness(std::int32_t edge, std::int32_t wanted, Size docked, Size screen);

// An auto-hidden bar hides when it is not active and the cursor is away from it by more than
// twice the double-click area.
bool ShouldHide(const Rect& bar, std::int32_t x, std::int32_t y, bool active, Size doubleClick);

// Lengths of the receive and transmit gauges for `free` pixels of the bar, shared in
// proportion to the scale maxima.
struct GaugeLengths {
  std::int32_t rx = 0, tx = 0;
};
GaugeLengths SplitGauges(std::int32_t free, std::int32_t maxRx, std::int32_t maxTx, std::int32_t margin);

// The bar's controls, in their order along the bar.
enum BarControl { kLogo, kRxValue, kRxUnit, kRxGauge, kRxLabel, kTxValue, kTxUnit, kTxGauge, kTxLabel,
                  kModeButton, kTestButton, kBarControls };
// Their rectangles in the client area of `client` size, for a bar docked at `edge`.
// A floating bar is laid out as at the top.
std::array<Rect, kBarControls> LayoutBar(std::int32_t edge, Size client, std::int32_t maxRx, std::int32_t maxTx);

}  // namespace ratimo::ui
