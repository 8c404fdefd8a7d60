// Page 1, step 1: the inventory of the PC's network adapters. It opens the run's log, lists the
// adapters that are active with what each is good for, and evaluates whether one can carry the
// access.
#pragma once
#include <QListWidget>
#include <atomic>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_page.h"
#include "check/core/adapter_check.h"

namespace ratimo::check {

class AdapterPage final : public WizardPage {
 public:
  explicit AdapterPage(ISheet& sheet);
  void Enter() override;
  bool Running() const override { return worker_.Running(); }
  bool Stop(std::chrono::milliseconds limit) override { return worker_.Join(limit); }

 private:
  void Finished(const AdapterCheckResult& result);

  QListWidget* adapters_;
  QLabel* help_;
  ResultList* results_;
  PageReport pageReport_;
  std::atomic<bool> abort_{false};  // the inventory is short: nobody stops it
  QueuedReport report_;
  StepWorker worker_;
};

}  // namespace ratimo::check
