// One page of the wizard's sheet: its step caption on top, its controls below. A page tells
// the sheet which buttons to offer and whether its step passed; the sheet moves on through the
// navigation.
#pragma once
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>

#include "check/app/wizard_state.h"
#include "check/core/navigation.h"

namespace ratimo::check {

// What a page may ask of the sheet it sits in.
class ISheet {
 public:
  virtual ~ISheet() = default;
  virtual WizardState& State() = 0;
  virtual Navigation& Nav() = 0;
  virtual void SetButtons(WizardButtons buttons) = 0;
  // The Finish button's label ("&Protokoll", or "&Weiter" after the router advice).
  virtual void SetFinishText(const QString& text) = 0;
  // The step failed and the log is to be shown when the user finishes.
  virtual void SetShowLog(bool show) = 0;
};

class WizardPage : public QWidget {
 public:
  WizardPage(ISheet& sheet, Page page, const QString& subtitle = {});

  Page Index() const { return page_; }
  // The page is shown (also when the user comes back to it).
  virtual void Enter() = 0;
  // Next was pressed here: asks what the page must ask before the sheet moves on; false keeps
  // the user on the page.
  virtual bool BeforeNext() { return true; }
  // Its step is still running.
  virtual bool Running() const { return false; }
  // Asks a running step to stop and waits up to `limit`; false when it did not end.
  virtual bool Stop(std::chrono::milliseconds) { return true; }

  // The caption of the page's step.
  static QString Caption(Page page);

 protected:
  ISheet& sheet_;
  QVBoxLayout* body_;  // the page's own controls

 private:
  Page page_;
};

}  // namespace ratimo::check
