// Page 2, step 2: the access test over the probe on every usable adapter, started as soon as
// the page shows. Its button starts, aborts and repeats the test; while the test runs the
// wizard offers no way off the page but quitting.
#pragma once
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_page.h"
#include "check/core/access_probe_step.h"

namespace ratimo::check {

class AccessPage final : public WizardPage {
 public:
  explicit AccessPage(ISheet& sheet);
  void Enter() override;
  bool Running() const override { return worker_.Running(); }
  bool Stop(std::chrono::milliseconds limit) override;

 private:
  void StartTest();
  void Abort();
  void Finished(const AdapterTable& adapters, const AccessProbeResult& result);

  QListWidget* adapters_;
  ResultList* results_;
  QProgressBar* progress_;
  QPushButton* button_;
  PageReport pageReport_;
  std::atomic<bool> abort_{false};
  QueuedReport report_;
  NoModems modems_;
  StepWorker worker_;
};

}  // namespace ratimo::check
