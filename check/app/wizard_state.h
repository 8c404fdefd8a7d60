// What one wizard keeps across its windows and runs: the settings read at start, the log with
// its file, the run's decisive code and the adapters step 1 found. Used on the window's
// thread only; the steps' threads reach it through queued calls.
#pragma once
#include "check/core/adapter_table.h"
#include "check/core/catalogue.h"
#include "check/core/dialup_devices.h"
#include "check/core/error_state.h"
#include "check/core/start_options.h"
#include "check/core/test_log.h"
#include "check/core/wizard_settings.h"

namespace ratimo::check {

class ResultList;

struct WizardState {
  StartOptions options;
  WizardSettings settings;
  TestLog log;
  ResultList* mainList = nullptr;  // the log window's list, which every line reaches
  ErrorState error;
  AdapterTable adapters;
  // Step 5's dial-up devices and how pppd dials them, for step 6.
  std::vector<DialUpDevice> dialUpDevices;
  PppoeSupport pppoe;
  // What the access test's update information asks for, and where the function server's
  // configuration and report services are (empty: the default places).
  unsigned testFlags = 0;
  std::string lineConfigUrl, reportUrl;
  // The last run ended with the router advice: the next access test tells how to restore it.
  bool routerAdvice = false;
  // The answers to the questions, kept for the next run.
  Catalogue catalogue;
};

}  // namespace ratimo::check
