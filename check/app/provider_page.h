// Page 4, step 4: the login at the user's Internet provider. The user picks the provider from
// the update description's list and its test account or their own access data; the test runs
// over every adapter that passed the access test.
#pragma once
#include <QComboBox>
#include <QRadioButton>
#include <vector>

#include "check/app/probe_step_page.h"
#include "check/core/provider_login_step.h"

namespace ratimo::check {

class ProviderPage final : public ProbeStepPage {
 public:
  explicit ProviderPage(ISheet& sheet);
  void Enter() override;

 private:
  void Select(int index);
  void AccountKindChanged();
  bool EnterUserData();
  void StartTest() override;
  void Finished(const ProviderLoginResult& result);
  bool OwnData() const { return own_->isChecked(); }

  QComboBox* providers_;
  QRadioButton* test_;
  QRadioButton* own_;
  QPushButton* enterData_;
  std::vector<Provider> list_;
  probe::session::Account account_;
  bool ownEntered_ = false;
};

}  // namespace ratimo::check
