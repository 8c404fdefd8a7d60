/*
 * Apply first gives up any earlier auto-hide claim. A floating bar is then only moved onto the
 * screen and reserves nothing. A docked bar claims its edge when it auto-hides, or falls back to
 * reserving space when the claim is refused, and gets its shown place, hidden place and strut.
 * Area takes what other docks reserve off the screen. The destructor releases a remaining claim.
 */
#include "ui/core/bar_docking.h"

namespace ratimo::ui {

BarDocking::~BarDocking() { Release(); }

void BarDocking::Release() {
  // claimed_ is -1 while no edge is claimed.
  if (claimed_ >= 0) appBar_.ReleaseAutoHideEdge(window_, claimed_);
  claimed_ = -1;
}

Rect BarDocking::Area(IAppBar::Window window, const Rect& screen) {
  const Struts others = appBar_.OtherStruts(window);
  return {screen.left + static_cast<std::int32_t>(others.left), screen.top + static_cast<std::int32_t>(others.top),
          screen.right - static_cast<std::int32_t>(others.right), screen.bottom - static_cast<std::int32_t>(others.bottom)};
}

DockedPlace BarDocking::Apply(IAppBar::Window window, BarState& state, const Rect& screen) {
  // Releasing first keeps a bar that moved to another edge, or stopped auto-hiding, from holding
  // its old claim.
  Release();
  window_ = window;
  DockedPlace place;
  if (state.edge == kEdgeFloating) {
    state.floating = KeptOnScreen(state.floating, screen);
    place.shown = place.hidden = state.floating;
    appBar_.SetStrut(window, {});
    return place;
  }
  if (state.autoHide) {
    if (appBar_.ClaimAutoHideEdge(window, state.edge)) {
      claimed_ = state.edge;
    } else {
      place.autoHideRefused = true;
      state.autoHide = false;
    }
  }
  place.autoHide = state.autoHide;
  const Size screenSize{screen.width(), screen.height()};
  // An auto-hidden bar reserves nothing and lies over other docks, so it spans the whole screen;
  // otherwise it stays inside the area they leave.
  place.shown = DockedRect(state.autoHide ? screen : Area(window, screen), state.edge, state.thickness[state.edge]);
  // A border of 1 leaves two pixels of the hidden bar on the screen.
  place.hidden = HiddenRect(place.shown, state.edge, screenSize, 1);
  appBar_.SetStrut(window, state.autoHide ? std::array<std::uint32_t, 12>{} : StrutPartial(place.shown, state.edge, screenSize));
  return place;
}

Rect BarDocking::Preview(IAppBar::Window window, const BarState& state, std::int32_t edge, const Rect& screen) {
  // The preview always uses the area left by other docks, whatever the auto-hide setting.
  return DockedRect(Area(window, screen), edge, state.thickness[edge]);
}

}  // namespace ratimo::ui
