// Page 5, step 3b: where the driver profile's PPPoE protocol is bound (the pppd peers), judged
// against the adapters that answered the access test. Next offers the repair: a peer of the
// wizard's own on the adapter that passed, and the steps again from step 1.
#pragma once
#include "check/app/result_list.h"
#include "check/app/wizard_page.h"
#include "check/core/binding_check.h"

namespace ratimo::check {

class BindingsPage final : public WizardPage {
 public:
  explicit BindingsPage(ISheet& sheet);
  void Enter() override;
  bool BeforeNext() override;

 private:
  ResultList* bindings_;
  ResultList* evaluation_;
  QLabel* resultText_;
  QLabel* help_;
  BindingCheckResult result_;
  std::string plugin_;
};

}  // namespace ratimo::check
