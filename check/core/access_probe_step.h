// Step 2: does this PC reach the operator's access concentrators directly over Ethernet? After
// waiting for internal modems to synchronise, every usable adapter is opened through the
// access probe and tested with PPPoE discovery (five PADIs, the "Test" service, sessions), and
// the first concentrator gets the test login; its DNS answer over the link passes the step.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "check/core/adapter_table.h"
#include "check/core/login_run.h"
#include "check/core/modem_status.h"
#include "check/core/step_report.h"
#include "check/core/update_only_run.h"
#include "platform/registry/registry.h"

namespace ratimo::check {

struct AccessProbeSettings {
  LoginSettings login;
  std::string service = "Test";   // what the service request asks for
  bool multisession = true;       // three session requests per concentrator instead of one
  bool setupMode = false;
  bool bindingCheck = false;
  bool routerAdviceBefore = false;  // the previous run ended with the router advice
  std::string onlyAdapter;        // test this adapter alone (by interface name); empty: all usable
};

struct AccessProbeResult {
  bool passed = false;
  int nextOk = -1;
  int nextFail = 8;
  bool showLog = false;
  bool finishOnly = false;        // only the log is offered: Back or Finish
  bool routerRestorable = false;  // passed after the router advice: the router may go back
  bool updateInfoDownloaded = false;
  unsigned testFlags = 0;         // from the update information, when it came whole
  std::string lineConfigUrl;      // the configuration service the update information names
  std::string reportUrl;          // the report service it names
  std::filesystem::path testPage; // to open in the browser
  std::vector<std::string> concentrators;  // every one that answered, by name
};

struct AccessProbeHost {
  IStepReport& report;
  IModemStatus& modems;
  const std::atomic<bool>& abort;
  // Waits between modem polls (and nothing else: the probe's own waits pace the rest).
  std::function<void(std::chrono::milliseconds)> sleep;
  // The update road after the CHAP run: the machine's settings (the installed builds, the user
  // interfaces' update marks) and what an update asks of the user, given the download over the
  // probe. Without them the update information only chooses the next steps.
  Registry* registry = nullptr;
  std::function<UpdateOnlyHost(IUpdateFetcher& overTheProbe)> update = {};
};

AccessProbeResult RunAccessProbe(AdapterTable& adapters, const AccessProbeSettings& settings, AccessProbeHost host);

}  // namespace ratimo::check
