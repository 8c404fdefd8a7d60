// The wizard's sheet: its nine pages in a stack, moved through by our own navigation (the
// chain of next pages with its history, so that Back retraces jumps and a repair may visit a
// page again), with the wizard's buttons. Every run of the wizard is a new sheet.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "check/app/wizard_page.h"

namespace ratimo::check {

class WizardSheet final : public QDialog, public ISheet {
 public:
  struct Ends {
    std::function<void(bool showLog)> finish;  // Finish: the log is to be shown or not
    std::function<void()> quit;                // Beenden, or the window closed
  };
  WizardSheet(WizardState& state, Ends ends);

  // Stops the steps that still run, waiting up to `limit` for each; false when one did not end.
  bool StopSteps(std::chrono::milliseconds limit);

  WizardState& State() override { return state_; }
  Navigation& Nav() override { return nav_; }
  void SetButtons(WizardButtons buttons) override;
  void SetFinishText(const QString& text) override { finish_->setText(text); }
  void SetShowLog(bool show) override { showLog_ = show; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { OnCancel(); }

 private:
  WizardPage* Current() const { return static_cast<WizardPage*>(stack_->currentWidget()); }
  void Show(int index);
  void OnNext();
  void OnBack();
  void OnCancel();
  void ShowAbout();

  WizardState& state_;
  Ends ends_;
  Navigation nav_;
  bool showLog_ = false;
  QStackedWidget* stack_;
  std::vector<WizardPage*> pages_;
  QPushButton* info_;
  QPushButton* help_;
  QPushButton* log_;  // the earlier run's log, in Back's place until page 0 is left
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
  QPushButton* cancel_;
};

}  // namespace ratimo::check
