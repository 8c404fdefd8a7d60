// Page 3, step 3: the line's configured rates from the operator's function server, queried as
// soon as the page shows and stored for the service. The step never stops the wizard: Next
// leads on to step 4 whatever it found.
#pragma once
#include "check/app/probe_step_page.h"
#include "check/core/line_config_step.h"

namespace ratimo::check {

class LineConfigPage final : public ProbeStepPage {
 public:
  explicit LineConfigPage(ISheet& sheet);
  void Enter() override;

 private:
  void StartTest() override;
  void Finished(const LineConfigResult& result);
};

}  // namespace ratimo::check
