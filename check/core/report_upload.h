// The test report to the operator's function server: over each adapter that passed the access
// test the probe logs in with test account B and posts the run's code, a line break and the
// log. Every passing adapter sends its own copy.
#pragma once
#include <atomic>
#include <string>

#include "check/core/adapter_table.h"
#include "check/core/step_report.h"

namespace ratimo::check {

struct UploadSettings {
  std::string url;        // the report service
  std::string userAgent;
  std::string code;       // the run's decisive code, possibly empty
  std::string report;     // the log file's bytes
};

// A log that cannot be read is sent nowhere; this says so.
inline constexpr const char* kUnreadableReport = "Fehler beim Lesen der Testprotokoll-Datei!";

// The number of adapters over which the report arrived.
int RunUpload(const AdapterTable& adapters, const UploadSettings& settings, IStepReport& report,
              const std::atomic<bool>& abort);

}  // namespace ratimo::check
