/*
 * Step 5: derives PPPoE dial-up devices from the Ethernet rows, filters a device list down to the
 * DSL-capable ones and logs the step. RunDialUpDevices first lists the driver adapters and reports
 * their device problems through CheckDeviceNodes, then keeps the DSL-capable devices for step 6.
 * With none left, it chooses the help by whether any driver adapter exists and whether one of them
 * is virtual, and sets K5000.
 */
#include "check/core/dialup_devices.h"

#include <algorithm>
#include <cctype>

#include "check/core/driver_profile.h"

namespace ratimo::check {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

std::vector<DialUpDevice> PppoeDevices(const AdapterTable& adapters, const PppoeSupport& support) {
  std::vector<DialUpDevice> devices;
  // Without PPPoE support in pppd there are no devices at all.
  if (!support.Dialer()) return devices;
  for (const auto& row : adapters.rows) {
    if (!row.Has(adapter_flags::kEthernet)) continue;
    // The service name is shown only once when it is also the display name.
    std::string name = row.displayName == row.serviceName ? "PPPoE über " + row.serviceName
                                                          : "PPPoE über " + row.displayName + " (" + row.serviceName + ")";
    if (name.size() > 128) name.resize(128);
    // The interface pppd dials over is the row's service name.
    devices.push_back({"PPPoE", name, row.serviceName});
  }
  return devices;
}

bool DslCapable(const DialUpDevice& device, const AdapterTable& adapters) {
  // Checked in order: the type, the upper-cased name against the words, then a usable adapter's
  // display name. Every name from PppoeDevices begins with "PPPoE", which upper-cases to "PPPOE",
  // so each such device passes.
  if (device.type.find("DSL") != std::string::npos) return true;
  const std::string name = Upper(device.name);
  for (const char* word : {"DSL", "ETHERLINK", "ETHERNET", "POET", "PPPOE"})
    if (name.find(word) != std::string::npos) return true;
  // The display name match is case-sensitive; an empty display name is skipped, because find would
  // match it at position 0.
  for (const auto& row : adapters.rows)
    if (row.Has(adapter_flags::kUsable) && !row.displayName.empty() &&
        device.name.find(row.displayName) != std::string::npos)
      return true;
  return false;
}

DialUpDevicesResult RunDialUpDevices(AdapterTable& adapters, bool pppdInstalled, const std::vector<DialUpDevice>& found,
                                     const std::vector<DeviceNode>& nodes, const StartOptions& options,
                                     IStepReport& report) {
  DialUpDevicesResult result;
  report.Report({LogKind::Header, "", "Test der DSL-Konfiguration des PC's ..."}, LogTarget::DialUp);
  bool driverAdapter = false, virtualDriverAdapter = false;
  for (const auto& row : adapters.rows) {
    if (row.type != 3) continue;
    driverAdapter = true;
    // One virtual driver adapter is enough to choose the "activate" help later.
    virtualDriverAdapter = virtualDriverAdapter || row.Has(adapter_flags::kVirtual);
    report.Report({LogKind::Ok, "", "Orvel fähiger Adapter \"" + row.displayName + "\" ist installiert."},
                  LogTarget::DialUp);
  }
  // Its result is not used: this call only marks rows and reports driver-adapter problems.
  CheckDeviceNodes(adapters, nodes, DeviceCheckStep::DialUpDevices, report);

  // A missing pppd is logged but does not end the step; the devices are still filtered.
  if (!pppdInstalled)
    report.Report({LogKind::Error, "", "Die RAS-Schnittstelle ist nicht installiert!"}, LogTarget::DialUp);
  // The profile only affects the log line: a device that does not name it is logged as Info
  // instead of Ok but still kept.
  const DriverProfile* profile = options.bindingCheck ? FindDriverProfile(options.driverProfile) : nullptr;
  for (const auto& device : found) {
    if (!DslCapable(device, adapters)) continue;
    result.devices.push_back(device);
    const LogKind kind = profile && !NamesProfile(device.name, *profile) ? LogKind::Info : LogKind::Ok;
    report.Report({kind, "", "Orvel fähiges DFÜ-Gerät \"" + device.name + "\" vorhanden!"}, LogTarget::Catalogue);
  }

  if (!result.devices.empty()) {
    result.passed = true;
    result.evaluation = {
        {LogKind::Ok, "", "Es wurde mindestens ein DSL-fähiges DFÜ-Gerät gefunden."},
        {LogKind::Info, "", "Im nächsten Schritt erfolgt der Aufbau einer DFÜ-Testverbindung mit den DSL-fähigen"},
        {LogKind::Continuation, "", "DFÜ-Geräten. Klicken Sie hierzu auf \"Weiter\""}};
    result.help = "Für den Orvel Internetzugang benötigen Sie ein DSL fähiges DFÜ-Gerät.";
    return result;
  }
  report.Report({LogKind::Error, "", "kein Orvel fähiges DFÜ-Gerät vorhanden!"}, LogTarget::DialUp);
  result.evaluation = {{LogKind::Error, "", "Test nicht erfolgreich!"},
                       {LogKind::Info, "", "Es wurde kein DSL-fähiges DFÜ-Gerät gefunden!"}};
  // No driver adapter asks for software; a virtual one asks to enable it; otherwise the access
  // software is to be checked.
  result.help = !driverAdapter ? "Installieren Sie die aktuelle Onvia Software oder einen PPP over Ethernet Treiber bzw. "
                                 "Orvel Adapter."
                : virtualDriverAdapter ? "Aktivieren Sie Ihren Orvel Adapter im Gerätemanager!"
                                       : "Bitte überprüfen Sie Ihre Orvel Zugangssoftware, ggf. sollten Sie diese neu "
                                         "installieren.";
  // The help sentence follows the fixed first line of the error text after a line break.
  report.SetError("K5000", "Lokaler Fehler in der PC-Konfiguration.\n" + result.help);
  return result;
}

}  // namespace ratimo::check
