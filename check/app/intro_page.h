// Page 0: what the wizard is about to do.
#pragma once
#include "check/app/wizard_page.h"

namespace ratimo::check {

class IntroPage final : public WizardPage {
 public:
  explicit IntroPage(ISheet& sheet);
  void Enter() override { sheet_.SetButtons(WizardButtons::Next); }
};

}  // namespace ratimo::check
