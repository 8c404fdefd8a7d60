// Where the wizard keeps the line's configured rates, for the batch run and the window alike.
// Root writes the machine's settings itself: setup runs the wizard before the service is
// registered, so the service need not be there. Any other account may not write them and has
// the service store them, which asks polkit (the desktop's agent may ask for a password).
#pragma once
#include <string>

#include "service/line_config/line_config_store.h"

namespace ratimo::check {

// Empty when the rates were stored, else why not (German, the end of the log's line). Waits for
// the service's answer: call it on a step's thread, never on a window's.
std::string StoreRates(const LineConfig& config);

}  // namespace ratimo::check
