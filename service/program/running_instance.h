// The instance of the service that runs now, wherever it was started from: systemd, or the bus
// itself (plain bus activation without a unit). Its bus name tells where it runs.
#pragma once
#include "service/host/service_log.h"

namespace ratimo {

// Ends the process that owns the service's bus name (TERM, then KILL when it does not go) and
// waits until it has left the bus, so that the next call starts one with the new
// registration. True when none runs afterwards; also when there is no bus to ask.
bool StopRunningInstance(ServiceLog& log);

}  // namespace ratimo
