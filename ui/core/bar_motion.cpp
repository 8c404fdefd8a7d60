/*
 * Moves the bar between its shown and hidden rectangles. A repeating check timer, started in the
 * constructor, hides an auto-hide bar when ShouldHide agrees. PointerEntered brings the bar back
 * and Deactivated hides it. Each slide runs its own repeating step timer, which recomputes the
 * place from elapsed monotonic time with SlideRect and hands it to the move callback.
 */
#include "ui/core/bar_motion.h"

namespace ratimo::ui {

BarMotion::BarMotion(IEventLoop& loop, const IClock& clock, ReadPointer pointer, Move move, Size doubleClick)
    : loop_(loop), clock_(clock), pointer_(std::move(pointer)), move_(std::move(move)), doubleClick_(doubleClick) {
  // The check timer runs for the object's whole life, and its callback captures this, so the
  // destructor must stop it.
  checkTimer_ = loop_.StartTimer(kAutoHideCheck, true, [this] { Check(); });
}

BarMotion::~BarMotion() {
  StopSlide();
  loop_.StopTimer(checkTimer_);
}

void BarMotion::Dock(const Rect& shown, const Rect& hidden, bool autoHide) {
  StopSlide();
  shown_ = shown;
  hidden_rect_ = hidden;
  autoHide_ = autoHide;
  // Docking ends any slide and shows the bar at once, even with auto-hide on.
  hidden_ = false;
  place_ = shown;
  move_(place_);
}

void BarMotion::PointerEntered() {
  if (autoHide_ && hidden_) SlideTo(shown_, false);
}

void BarMotion::Deactivated() {
  if (autoHide_ && !hidden_) SlideTo(hidden_rect_, true);
}

void BarMotion::Check() {
  // No check runs during a slide, so a hide cannot cut into a slide in progress.
  if (!autoHide_ || hidden_ || slideTimer_) return;
  const Pointer p = pointer_();
  if (ShouldHide(place_, p.x, p.y, p.barActive, doubleClick_)) SlideTo(hidden_rect_, true);
}

void BarMotion::SlideTo(const Rect& target, bool hide) {
  StopSlide();
  // hidden_ changes before the slide ends; if the bar already sits on the target, no timer starts.
  hidden_ = hide;
  if (target == place_) return;
  from_ = place_;
  to_ = target;
  slideStart_ = clock_.MonotonicMs();
  slideTimer_ = loop_.StartTimer(kSlideStep, true, [this] { Step(); });
}

void BarMotion::Step() {
  place_ = SlideRect(from_, to_, clock_.MonotonicMs() - slideStart_);
  move_(place_);
  // The slide stops only once the place equals the target and the elapsed time has reached
  // kSlideMs.
  if (place_ == to_ && clock_.MonotonicMs() - slideStart_ >= kSlideMs) StopSlide();
}

void BarMotion::StopSlide() {
  if (slideTimer_) loop_.StopTimer(slideTimer_);
  slideTimer_ = 0;
}

}  // namespace ratimo::ui
