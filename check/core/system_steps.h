// Steps 3b, 5 and 6 one after the other, as the batch mode runs them after the access test:
// the driver profile's bindings (with a profile and not in setup mode), the dial-up devices and
// the dial-up test through pppd. The binding repair is left to a person at the wizard's window.
#pragma once
#include <atomic>

#include "check/core/adapter_table.h"
#include "check/core/start_options.h"
#include "check/core/step_report.h"

namespace ratimo::check {

// True when the dial-up test passed.
bool RunSystemSteps(AdapterTable& adapters, const StartOptions& options, IStepReport& report,
                    const std::atomic<bool>& quit);

}  // namespace ratimo::check
