// The small floating display: the receive gauge, the receive rate in large and the transmit
// rate in small digits, the test and mode buttons, optionally the last minutes as a graph.
// Dragging anywhere moves it.
#pragma once
#include <QWidget>

#include "ui/core/display_values.h"
#include "ui/core/rate_history.h"
#include "ui/display_buttons.h"

namespace ratimo::ui {

class CompactWindow final : public QWidget {
 public:
  CompactWindow(const RateHistory& history, DisplayActions actions);

  void Show(const DisplayValues& values);
  void SetOnTop(bool onTop);
  void SetGraph(bool shown);
  void ShowTestResult(bool passed);
  void ResetTestResult();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRect GaugeRect() const;
  void Resize();

  const RateHistory& history_;
  DisplayActions actions_;
  DisplayValues values_;
  bool graph_ = false;
  QPoint dragOffset_;
  DisplayButtons buttons_;
};

}  // namespace ratimo::ui
