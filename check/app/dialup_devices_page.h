// Page 6, step 5: the dial-up devices that can reach the DSL access (pppd's PPPoE on each
// active Ethernet adapter). What it finds is the list step 6 dials.
#pragma once
#include "check/app/page_report.h"
#include "check/app/result_list.h"
#include "check/app/wizard_page.h"

namespace ratimo::check {

class DialUpDevicesPage final : public WizardPage {
 public:
  explicit DialUpDevicesPage(ISheet& sheet);
  void Enter() override;

 private:
  ResultList* devices_;
  ResultList* evaluation_;
  QLabel* help_;
  PageReport report_;
};

}  // namespace ratimo::check
