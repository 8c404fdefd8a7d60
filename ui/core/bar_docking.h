// Docking the rate bar at an edge: the strip it takes (the screen without what other docks
// reserve), the strip it reserves (nothing while it hides automatically), its hidden place, and
// the claim of the edge for an auto-hidden bar, which another bar there refuses. A floating bar
// reserves and claims nothing and stays on the screen.
#pragma once
#include "platform/app_bar.h"
#include "ui/core/bar_geometry.h"
#include "ui/core/bar_state.h"

namespace ratimo::ui {

struct DockedPlace {
  Rect shown, hidden;
  bool autoHide = false;  // it hides at its edge (never while floating)
  bool autoHideRefused = false;
};

class BarDocking {
 public:
  explicit BarDocking(IAppBar& appBar) : appBar_(appBar) {}
  // Gives up a claimed edge.
  ~BarDocking();

  // Applies `state` to `window` on `screen`; a refused auto-hide is switched off in `state`, a
  // floating place is moved onto the screen.
  DockedPlace Apply(IAppBar::Window window, BarState& state, const Rect& screen);
  // Where the bar goes at `edge` while it is dragged there (nothing reserved yet).
  Rect Preview(IAppBar::Window window, const BarState& state, std::int32_t edge, const Rect& screen);

 private:
  Rect Area(IAppBar::Window window, const Rect& screen);
  void Release();

  IAppBar& appBar_;
  IAppBar::Window window_ = 0;
  std::int32_t claimed_ = -1;
};

}  // namespace ratimo::ui
