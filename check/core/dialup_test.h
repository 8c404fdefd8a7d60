// Step 6: each DSL-capable device is dialled once with a temporary entry and a dummy account.
// A device passes when its dial reaches the authentication (the device, the line and the
// access concentrator work; the dummy login is expected to be refused) or gets connected; a
// connection is hung up at once.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "check/core/dialer.h"
#include "check/core/step_report.h"

namespace ratimo::check {

struct DialUpTestResult {
  bool passed = false;
  bool showLog = false;
  int lastError = 0;
};

struct DialUpTestHost {
  IDialer& dialer;
  IStepReport& report;
  const std::atomic<bool>& quit;  // the wizard ends: no further device is dialled
  std::function<void(std::chrono::milliseconds)> sleep;  // the pause between devices; may be empty
};

DialUpTestResult RunDialUpTest(const std::vector<DialUpDevice>& devices, DialUpTestHost host);

// The text the dial-up service shows for a state.
std::string DialStateText(int state, const std::string& device);

}  // namespace ratimo::check
