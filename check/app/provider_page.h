// Page 4, step 4: the login at the user's Internet provider. The user picks the provider from
// the update description's list and its test account or their own access data; the test runs
// over every adapter that passed the access test.
#pragma once
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <vector>

#include "check/app/page_report.h"
#include "check/app/queued_report.h"
#include "check/app/step_worker.h"
#include "check/app/wizard_page.h"
#include "check/core/provider_login_step.h"

namespace ratimo::check {

class ProviderPage final : public WizardPage {
 public:
  explicit ProviderPage(ISheet& sheet);
  void Enter() override;
  bool Running() const override { return worker_.Running(); }
  bool Stop(std::chrono::milliseconds limit) override;

 private:
  void Select(int index);
  void AccountKindChanged();
  bool EnterUserData();
  void StartTest();
  void Abort();
  void Finished(const ProviderLoginResult& result);
  bool OwnData() const { return own_->isChecked(); }

  QComboBox* providers_;
  QRadioButton* test_;
  QRadioButton* own_;
  QPushButton* enterData_;
  ResultList* results_;
  QProgressBar* progress_;
  QPushButton* button_;
  PageReport pageReport_;
  std::atomic<bool> abort_{false};
  QueuedReport report_;
  StepWorker worker_;
  std::vector<Provider> list_;
  probe::session::Account account_;
  bool ownEntered_ = false;
};

}  // namespace ratimo::check
