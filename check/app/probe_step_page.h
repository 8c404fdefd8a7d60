// A page whose step runs over the probe on a thread of its own: its result list, its progress
// bar and the one button that starts the step, aborts it while it runs and repeats it once it
// ended. The step reports through queued calls, so the page never waits for it.
#pragma once
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/result_list.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_page.h"

namespace ratimo::check {

class ProbeStepPage : public WizardPage {
 public:
  // The button's labels while idle, while the step runs and after it ended.
  struct ButtonTexts {
    QString start, abort, repeat;
  };
  // "Test starten", "Test abbrechen", "Test wiederholen".
  static ButtonTexts TestButtonTexts();
  ProbeStepPage(ISheet& sheet, Page page, ButtonTexts texts, const QString& subtitle = {});
  bool Running() const override { return worker_.Running(); }
  bool Stop(std::chrono::milliseconds limit) override;

 protected:
  // The progress bar beside the button, as the page's last row.
  void AddButtonRow();
  // The step is about to start: no way off the page, the button aborts.
  void Starting();
  // The step ended: the button repeats it.
  void Ended();
  virtual void StartTest() = 0;
  // Asks the running step to stop: it ends before its next frame, an HTTP transfer at once.
  virtual void Abort();

  ResultList* results_;
  QProgressBar* progress_;
  PageReport pageReport_;
  std::atomic<bool> abort_{false};
  QueuedReport report_;
  StepWorker worker_;
  const ButtonTexts texts_;
  QPushButton* button_;
};

}  // namespace ratimo::check
