#include "ui/core/bar_drag.h"

#include <cstdlib>

namespace ratimo::ui {
namespace {

// Within this distance of an edge the cursor docks the bar there, further in it floats.
constexpr Size kDockingStrip{16, 16};

}  // namespace

BarDrag::BarDrag(BarDocking& docking, IAppBar::Window window, const Rect& screen, const BarState& state,
                 const Rect& place, std::int32_t x, std::int32_t y, std::int32_t dragDistance)
    : docking_(docking),
      window_(window),
      screen_(screen),
      state_(state),
      place_(place),
      pressX_(x),
      pressY_(y),
      dragDistance_(dragDistance),
      sizing_(OnInnerBorder(state.edge, {place.width(), place.height()}, x - place.left, y - place.top)) {
  if (sizing_) thickness_ = Vertical(state.edge) ? place.width() : place.height();
  grabX_ = x - state.floating.left;
  grabY_ = y - state.floating.top;
}

Rect BarDrag::Move(std::int32_t x, std::int32_t y, bool ctrl) {
  started_ = started_ || std::abs(x - pressX_) + std::abs(y - pressY_) >= dragDistance_;
  if (started_) place_ = sizing_ ? Sized(x, y) : Moved(x, y, ctrl);
  return place_;
}

Rect BarDrag::Sized(std::int32_t x, std::int32_t y) {
  // How far the inner border went towards the screen's interior.
  const std::int32_t inward[] = {x - pressX_, y - pressY_, pressX_ - x, pressY_ - y};
  const std::int32_t edge = state_.edge;
  state_.thickness[edge] =
      SizedThickness(edge, thickness_ + inward[edge], NaturalBarSize().docked, {screen_.width(), screen_.height()});
  return docking_.Preview(window_, state_, edge, screen_);
}

Rect BarDrag::Moved(std::int32_t x, std::int32_t y, bool ctrl) {
  const std::int32_t edge =
      ProposeEdge(x, y, {screen_.width(), screen_.height()}, kRateBarAllowed, ctrl, kDockingStrip);
  if (edge != kEdgeFloating) {
    state_.edge = edge;
    return docking_.Preview(window_, state_, edge, screen_);
  }
  const Size size{state_.floating.width(), state_.floating.height()};
  if (state_.edge != kEdgeFloating) {
    // Leaving an edge the bar floats centred under the cursor, its top at the cursor.
    state_.edge = kEdgeFloating;
    grabX_ = size.width / 2;
    grabY_ = 0;
  }
  state_.floating = {x - grabX_, y - grabY_, x - grabX_ + size.width, y - grabY_ + size.height};
  return state_.floating;
}

}  // namespace ratimo::ui
