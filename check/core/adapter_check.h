// Step 1: the network adapters of this PC, from one dump of its network links. An adapter is
// usable for the access probe when it is an Ethernet link that is up and either sits on a bus
// device or names itself a DSL device; other Ethernet links are virtual.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "check/core/adapter_table.h"
#include "check/core/device_nodes.h"
#include "check/core/start_options.h"
#include "check/core/step_report.h"
#include "platform/netlink/link_description.h"
#include "platform/netlink/rtnl_messages.h"

namespace ratimo::check {

struct AdapterCheckInput {
  std::vector<netlink::LinkInfo> links;
  std::string osDescription;  // "Linux 6.1.0, Debian GNU/Linux 12 (bookworm)"
  std::time_t now = 0;        // for the run's header, in local time
  std::vector<DeviceNode> deviceNodes;  // devices with a problem (ReadDeviceProblems)
};

struct AdapterCheckResult {
  AdapterTable table;
  bool passed = false;
};

// Logs the run's header, the system, every adapter and the evaluation; sets K1000 or K1010
// when no adapter can be used.
AdapterCheckResult RunAdapterCheck(const AdapterCheckInput& input, const netlink::LinkDescriber& describer,
                                   const StartOptions& options, IStepReport& report);

// The line of a listed adapter in the page's adapter list: 'ID=1: "name" (betriebsbereit)'.
std::string ListText(const AdapterEntry& adapter);

// "Linux <release>, <distribution>" of this machine.
std::string OsDescription();

}  // namespace ratimo::check
