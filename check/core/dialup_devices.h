// Step 5: the dial-up devices that can reach a DSL access. Here pppd is the dial-up service:
// with its PPPoE plugin it offers one PPPoE device per active Ethernet adapter.
#pragma once
#include <string>
#include <vector>

#include "check/core/adapter_table.h"
#include "check/core/device_nodes.h"
#include "check/core/log_line.h"
#include "check/core/ppp_system.h"
#include "check/core/start_options.h"
#include "check/core/step_report.h"

namespace ratimo::check {

struct DialUpDevice {
  std::string type;       // "PPPoE"
  std::string name;       // "PPPoE über Orvel DSL Adapter (eth0)"
  std::string interface;  // what pppd dials over
  bool operator==(const DialUpDevice&) const = default;
};

// One PPPoE device per active Ethernet adapter, when pppd can dial PPPoE.
std::vector<DialUpDevice> PppoeDevices(const AdapterTable& adapters, const PppoeSupport& support);

// A device that can reach a DSL access: by its type or name, or named after a usable adapter.
bool DslCapable(const DialUpDevice& device, const AdapterTable& adapters);

struct DialUpDevicesResult {
  bool passed = false;
  std::vector<DialUpDevice> devices;  // the DSL-capable ones, to dial in step 6
  std::vector<Finding> evaluation;    // the evaluation list
  std::string help;
};

// Logs the step (its header, the devices found, the error when none), sets K5000 when there
// is none. `pppdInstalled` false: the dial-up service itself is missing.
DialUpDevicesResult RunDialUpDevices(AdapterTable& adapters, bool pppdInstalled, const std::vector<DialUpDevice>& found,
                                     const std::vector<DeviceNode>& nodes, const StartOptions& options,
                                     IStepReport& report);

}  // namespace ratimo::check
