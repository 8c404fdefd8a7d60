// How an auto-hidden bar moves: a 400 ms timer hides it when it is not active and the cursor
// is away; the cursor over it brings it back. Both ways it slides for 400 ms, step by step on
// the loop, and ends exactly on its place.
#pragma once
#include <functional>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "ui/core/bar_geometry.h"

namespace ratimo::ui {

inline constexpr std::chrono::milliseconds kAutoHideCheck{400};
// 20 steps: the last one lands on the 400th millisecond.
inline constexpr std::chrono::milliseconds kSlideStep{20};

class BarMotion {
 public:
  struct Pointer {
    std::int32_t x = 0, y = 0;
    bool barActive = false;
  };
  using Move = std::function<void(const Rect&)>;
  using ReadPointer = std::function<Pointer()>;

  BarMotion(IEventLoop& loop, const IClock& clock, ReadPointer pointer, Move move, Size doubleClick);
  ~BarMotion();

  // The bar's two places; without auto-hide it stays on `shown`. The bar is put there at once.
  void Dock(const Rect& shown, const Rect& hidden, bool autoHide);
  // The cursor came over the bar's visible part.
  void PointerEntered();
  // Another window became active.
  void Deactivated();

  bool hidden() const { return hidden_; }
  const Rect& place() const { return place_; }

 private:
  void Check();
  void SlideTo(const Rect& target, bool hide);
  void Step();
  void StopSlide();

  IEventLoop& loop_;
  const IClock& clock_;
  ReadPointer pointer_;
  Move move_;
  Size doubleClick_;
  Rect shown_, hidden_rect_, place_, from_, to_;
  bool autoHide_ = false;
  bool hidden_ = false;
  std::int64_t slideStart_ = 0;
  IEventLoop::TimerId checkTimer_ = 0, slideTimer_ = 0;
};

}  // namespace ratimo::ui
