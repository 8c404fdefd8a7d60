// A drag of the toolbar with the primary button. Pressed on its inner border a docked bar grows
// or shrinks across its edge; pressed anywhere else the bar moves: the cursor proposes an edge,
// or floating away from every edge, and the bar shows there until the button comes up.
#pragma once
#include "ui/core/bar_docking.h"

namespace ratimo::ui {

class BarDrag {
 public:
  // The button went down at (x, y) on the screen, over the bar at `place` in `state`. The drag
  // starts once the cursor went `dragDistance` pixels away (a click does not undock the bar).
  BarDrag(BarDocking& docking, IAppBar::Window window, const Rect& screen, const BarState& state, const Rect& place,
          std::int32_t x, std::int32_t y, std::int32_t dragDistance);

  // The cursor moved; the bar's place meanwhile.
  Rect Move(std::int32_t x, std::int32_t y, bool ctrl);

  bool started() const { return started_; }
  bool sizing() const { return sizing_; }
  // The edge the bar shows at meanwhile, and the state to apply when the button comes up.
  const BarState& state() const { return state_; }

 private:
  Rect Sized(std::int32_t x, std::int32_t y);
  Rect Moved(std::int32_t x, std::int32_t y, bool ctrl);

  BarDocking& docking_;
  IAppBar::Window window_;
  Rect screen_;
  BarState state_;
  Rect place_;
  std::int32_t pressX_, pressY_, dragDistance_;
  std::int32_t thickness_ = 0;       // across the edge when the border was pressed
  std::int32_t grabX_ = 0, grabY_ = 0;  // the cursor's offset in the floating bar
  bool sizing_;
  bool started_ = false;
};

}  // namespace ratimo::ui
