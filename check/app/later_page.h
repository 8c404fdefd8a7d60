// A step this version does not carry yet (steps 3 to 6 and the question catalogue). It says
// so on the page and in the log, and lets the chain go on as the navigation decides.
#pragma once
#include "check/app/wizard_page.h"

namespace ratimo::check {

class LaterPage final : public WizardPage {
 public:
  LaterPage(ISheet& sheet, Page page);
  void Enter() override;

 private:
  QLabel* text_;
};

}  // namespace ratimo::check
