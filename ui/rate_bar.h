// The toolbar docked to a screen edge: it reserves its strip so maximised windows keep clear
// of it, can hide itself at the edge leaving two pixels, is dragged to another edge or away
// from every edge, where it floats as a small window, by any point, and grows across its edge
// by its inner border. Its state lives in the user's "BarState" record.
#pragma once
#include <QWidget>
#include <QWindow>
#include <optional>

#include "platform/clock.h"
#include "platform/x11/xcb_app_bar.h"
#include "ui/core/bar_docking.h"
#include "ui/core/bar_drag.h"
#include "ui/core/bar_motion.h"
#include "ui/core/bar_state.h"
#include "ui/core/display_values.h"
#include "ui/core/profile_store.h"
#include "ui/display_buttons.h"

namespace ratimo::ui {

class RateBar final : public QWidget {
 public:
  RateBar(ProfileStore& store, IEventLoop& loop, const IClock& clock, DisplayActions actions);
  ~RateBar() override;

  void Show(const DisplayValues& values);
  void ShowTestResult(bool passed);
  void ResetTestResult();
  bool alwaysOnTop() const { return state_.alwaysOnTop; }
  bool autoHide() const { return state_.autoHide; }
  void ToggleOnTop();
  void ToggleAutoHide();
  // Docks the bar again, as when the screen changed.
  void ApplyState();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent*) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Rect Screen() const;
  // The native window shown now (Qt replaces it when the flags change).
  IAppBar::Window Window() const { return static_cast<IAppBar::Window>(windowHandle()->winId()); }
  // Takes a state the user chose, shows it and stores it at once.
  void Commit(const BarState& state);

  ProfileStore& store_;
  DisplayActions actions_;
  BarState state_;
  XcbAppBar appBar_;
  BarDocking docking_;
  BarMotion motion_;
  DisplayValues values_;
  std::array<Rect, kBarControls> layout_{};
  std::int32_t shownEdge_;  // the edge the controls are laid out for (the proposal while dragging)
  std::optional<BarDrag> drag_;
  DisplayButtons buttons_;
};

}  // namespace ratimo::ui
