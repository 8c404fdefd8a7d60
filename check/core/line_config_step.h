// Step 3: the line's configured rates from the operator's function server. Over each adapter
// that passed the access test, one after another until the configuration came, the probe logs in
// with test account B and fetches the configuration document; the rates are stored for the
// service's DSL configuration check. The step never stops the wizard.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "check/core/adapter_table.h"
#include "check/core/line_config.h"
#include "check/core/step_report.h"

namespace ratimo::check {

struct LineConfigSettings {
  std::string url;                  // the configuration service
  std::string userAgent;
  std::filesystem::path downloadDir;
};

struct LineConfigResult {
  bool passed = false;
  LineConfig config;
};

// Stores the rates where the service reads them: empty when they were stored, else why they
// were not (German, the end of the log's line).
using LineConfigStore = std::function<std::string(const LineConfig&)>;

LineConfigResult RunLineConfig(const AdapterTable& adapters, const LineConfigSettings& settings,
                               const LineConfigStore& store, IStepReport& report, const std::atomic<bool>& abort);

}  // namespace ratimo::check
