// The test and mode buttons that both displays carry, and what the displays hand back to the
// main frame: a click on either button, and the place of a context menu.
#pragma once
#include <QToolButton>
#include <functional>

#include "ui/painting.h"

namespace ratimo::ui {

struct DisplayActions {
  std::function<void()> test, switchMode;
  std::function<void(QPoint)> menu;
};

class DisplayButtons {
 public:
  // `modeGlyph` and `modeTip` name the display the mode button switches to.
  DisplayButtons(QWidget* parent, const DisplayActions& actions, Glyph modeGlyph, const QString& modeTip);
  void Place(QPoint test, QPoint mode);
  void SetTestEnabled(bool enabled);
  // The test button shows a result in green (passed) or red (failed) with its tooltip, until
  // the reset brings back its normal face.
  void ShowTestResult(bool passed);
  void ResetTestResult();

 private:
  QToolButton test_, mode_;
};

}  // namespace ratimo::ui
