// The test report on its way to the operator's function server: a modal dialog that shows the
// logins and uploads over every adapter that passed the access test. Its button aborts the
// upload while it runs and closes the dialog once it ended.
#pragma once
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/result_list.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_state.h"

namespace ratimo::check {

class UploadDialog final : public QDialog {
 public:
  UploadDialog(WizardState& state, QWidget* parent);
  // Starts the upload when the report can be read, else says why; then runs the dialog.
  void Run();

 protected:
  void reject() override;

 private:
  void Finished();

  WizardState& state_;
  ResultList* results_;
  QProgressBar* progress_;
  QPushButton* button_;
  PageReport pageReport_;
  bool running_ = false;
  std::atomic<bool> abort_{false};
  QueuedReport report_;
  StepWorker worker_;
};

// The offer at the run's end, as the update information asks for it: none, the upload at once,
// or after the user agreed.
void OfferUpload(WizardState& state, QWidget* parent);

}  // namespace ratimo::check
