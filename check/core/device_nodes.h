// Device problems as the device manager's problem numbers, read from sysfs: an interface that
// is administratively down is a disabled device (22), an Ethernet-class PCI device without a
// driver is one whose driver is not installed (28). The check turns them into the messages of
// step 1 and step 5.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "check/core/adapter_table.h"
#include "check/core/step_report.h"

namespace ratimo::check {

namespace device_problem {
inline constexpr int kDisabled = 22;
inline constexpr int kDriverNotInstalled = 28;
}  // namespace device_problem

struct DeviceNode {
  std::string interface;  // the adapter's interface; empty for a device that has none
  std::string name;       // how the device is named when it has no adapter row
  int problem = 0;
  bool operator==(const DeviceNode&) const = default;
};

// Every device below `sys` (normally "/sys") with a problem, interfaces first.
std::vector<DeviceNode> ReadDeviceProblems(const std::filesystem::path& sys);

// This machine's sysfs: "/sys", below RATIMO_ROOT when that is set (a test's own devices).
std::filesystem::path ThisMachinesSysfs();

// The message of a problem number for a device of that name.
std::string DeviceProblemText(int problem, const std::string& name);

enum class DeviceCheckStep { Adapters, DialUpDevices };

// Marks the rows that have a problem (driver problem; disabled for 22, 29, 32) and reports it:
// in step 1 with its header, as warnings for rows that are not driver adapters (and devices
// without a row); in step 5 only for driver adapters. True when nothing had a problem.
bool CheckDeviceNodes(AdapterTable& adapters, const std::vector<DeviceNode>& nodes, DeviceCheckStep step,
                      IStepReport& report);

}  // namespace ratimo::check
