/*
 * Sends each message to stderr or to syslog, chosen once at construction from the environment.
 * openlog and closelog are called only in syslog mode. ErrorCodeText formats an HRESULT as
 * hexadecimal.
 */
#include "service/host/service_log.h"

#include <syslog.h>
#include <cstdio>
#include <cstdlib>

namespace ratimo {

namespace {

// Bus activation sets DBUS_STARTER_ADDRESS and systemd sets INVOCATION_ID, so the absence of both
// means a start by hand.
bool StartedByHand() { return !std::getenv("DBUS_STARTER_ADDRESS") && !std::getenv("INVOCATION_ID"); }

}  // namespace

ServiceLog::ServiceLog() : foreground_(StartedByHand()) {
  if (!foreground_) openlog("VRXService", LOG_PID, LOG_DAEMON);
}

ServiceLog::~ServiceLog() {
  if (!foreground_) closelog();
}

void ServiceLog::Info(const std::string& message) { Write(LOG_INFO, message); }

void ServiceLog::Error(const std::string& message) { Write(LOG_ERR, message); }

void ServiceLog::Write(int priority, const std::string& message) {
  if (foreground_)
    std::fprintf(stderr, "VRXService: %s\n", message.c_str());
  else
    syslog(priority, "%s", message.c_str());
}

std::string ErrorCodeText(int hr) {
  char text[32];
  // The cast to unsigned prints a negative HRESULT as its bit pattern: -2147024894 becomes "Fehler
  // 0x80070002", which fits easily in 32 bytes.
  std::snprintf(text, sizeof text, "Fehler 0x%X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace ratimo
