/*
 * Runs the batch mode's steps that follow the access test. It reads this machine's PPP paths and
 * PPPoE support, and reports the driver profile's binding lines when asked to. It then checks the
 * dial-up devices and, only if they passed, runs the dial-up test through pppd.
 */
#include "check/core/system_steps.h"

#include <thread>

#include "check/core/binding_check.h"
#include "check/core/dialup_test.h"
#include "check/core/pppd_dialer.h"

namespace ratimo::check {

bool RunSystemSteps(AdapterTable& adapters, const StartOptions& options, IStepReport& report,
                    const std::atomic<bool>& quit) {
  const PppPaths paths = PppPaths::ThisMachine();
  const PppoeSupport support = FindPppoeSupport(paths);
  const DriverProfile* profile = FindDriverProfile(options.driverProfile);
  // The binding check is skipped when the profile number names no table row, even if bindingCheck
  // is set.
  if (options.bindingCheck && profile) {
    std::vector<std::string> interfaces;
    for (const auto& row : adapters.rows) interfaces.push_back(row.serviceName);
    const auto bindings = CheckBindings(adapters, *profile, support.Protocol(), ReadPeerBindings(paths.peers, interfaces));
    for (const auto& line : bindings.bindings) report.Report(line, LogTarget::Step3b);
    report.Report(bindings.resultLine, LogTarget::Step3b);
  }
  const auto devices = RunDialUpDevices(adapters, !support.pppd.empty(), PppoeDevices(adapters, support),
                                        ReadDeviceProblems(ThisMachinesSysfs()), options, report);
  // Failed devices end the run before pppd is tried.
  if (!devices.passed) return false;
  PppdDialer dialer(support.pppd, support.plugin, {}, paths.peers);
  // The dial-up test waits through this pause, which here is a real sleep on the calling thread.
  const auto pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
  return RunDialUpTest(devices.devices, {dialer, report, quit, pause}).passed;
}

}  // namespace ratimo::check
