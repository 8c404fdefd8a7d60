// Tells the service manager (systemd, Type=notify) how the service stands: "READY=1",
// "STOPPING=1". The manager names its socket in NOTIFY_SOCKET; without one there is nobody to
// tell. A datagram on a Unix socket is the whole exchange, which saves the service loading a
// library of its own for it.
#pragma once

namespace ratimo {

// True when the notice was sent; false without NOTIFY_SOCKET or when it could not be sent.
bool NotifyServiceManager(const char* state);

}  // namespace ratimo
