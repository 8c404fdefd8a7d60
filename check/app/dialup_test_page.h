// Page 7, step 6: each dial-up device of step 5 is dialled once through pppd with a temporary
// entry and a dummy account, one after the other on a thread of the page's own. Its button
// hangs up the device being dialled, and repeats the test once all are done.
#pragma once
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <memory>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_page.h"
#include "check/core/dialup_test.h"
#include "check/core/pppd_dialer.h"

namespace ratimo::check {

class DialUpTestPage final : public WizardPage {
 public:
  explicit DialUpTestPage(ISheet& sheet);
  void Enter() override;
  bool Running() const override { return worker_.Running(); }
  bool Stop(std::chrono::milliseconds limit) override;

 private:
  void StartTest();
  void Finished(const DialUpTestResult& result);

  ResultList* devices_;
  QProgressBar* progress_;
  ResultList* results_;
  QPushButton* button_;
  PageReport pageReport_;
  std::atomic<bool> quit_{false};
  QueuedReport report_;
  std::unique_ptr<PppdDialer> dialer_;
  StepWorker worker_;
};

}  // namespace ratimo::check
