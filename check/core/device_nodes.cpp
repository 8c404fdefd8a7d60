/*
 * Collects device problems from sysfs and reports them against the adapter table.
 * ReadDeviceProblems gives interfaces that are down, sorted by interface name, followed by
 * Ethernet PCI functions without a driver, sorted by message name. CheckDeviceNodes is run once
 * with Adapters and once with DialUpDevices on such a list. Both runs mark the matching rows; the
 * step only decides which nodes are reported and to which log target.
 */
#include "check/core/device_nodes.h"

#include <net/if.h>

#include <algorithm>
#include <fstream>

#include "platform/paths.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file yields an empty word.
std::string FirstWord(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

bool HasDriver(const fs::path& device) {
  std::error_code error;
  // The error_code overload counts a failed lookup as "no driver" instead of throwing.
  return fs::exists(device / "driver", error);
}

}  // namespace

fs::path ThisMachinesSysfs() { return SystemRoot() / "sys"; }

std::vector<DeviceNode> ReadDeviceProblems(const fs::path& sys) {
  std::vector<DeviceNode> nodes;
  std::error_code error;
  // A missing directory or a failed step ends the loop without an error being reported.
  for (fs::directory_iterator it(sys / "class/net", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == "lo") continue;
    unsigned long flags = 0;
    try {
      // The flags file holds a hex value with a "0x" prefix, which stoul accepts in base 16; an
      // empty word throws and skips the interface.
      flags = std::stoul(FirstWord(it->path() / "flags"), nullptr, 16);
    } catch (const std::exception&) {
      continue;  // gone while we looked, or not an interface
    }
    // Interface and name are both the interface name, so CheckDeviceNodes can find the adapter row
    // through it.
    if (!(flags & IFF_UP)) nodes.push_back({name, name, device_problem::kDisabled});
  }
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.interface < b.interface; });
  std::vector<DeviceNode> cards;
  for (fs::directory_iterator it(sys / "bus/pci/devices", error), end; !error && it != end; it.increment(error)) {
    // Class 0x0200xx: an Ethernet controller.
    if (!FirstWord(it->path() / "class").starts_with("0x0200") || HasDriver(it->path())) continue;
    const std::string slot = it->path().filename().string();
    const std::string vendor = FirstWord(it->path() / "vendor"), device = FirstWord(it->path() / "device");
    // substr(2) drops the "0x" of the vendor and device ids, so "0x1234" becomes "1234"; the min
    // keeps substr in range for a short or empty word. The interface stays empty, so no row is
    // ever looked up.
    cards.push_back({"", "Ethernet-Controller " + vendor.substr(std::min<std::size_t>(2, vendor.size())) + ":" +
                             device.substr(std::min<std::size_t>(2, device.size())) + " (PCI " + slot + ")",
                     device_problem::kDriverNotInstalled});
  }
  // Cards have no interface, so they are ordered by their message name.
  std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  nodes.insert(nodes.end(), cards.begin(), cards.end());
  return nodes;
}

std::string DeviceProblemText(int problem, const std::string& name) {
  // Builds the message by placing the name between a fixed prefix and suffix.
  const auto with = [&](const char* before, const char* after) { return before + name + after; };
  switch (problem) {
    case 1: return with("", " hat keine Konfiguration!");
    case 2: return with("Der Gerätelader meldet Fehler beim Laden eines Treibers der ", "!");
    case 3: return with("Nicht genug Speicher zum Initialisieren der ", "!");
    case 6: return with("", ": Startkonfigurations-Konflikt!");
    case 8: return with("", ": Deviceloader nicht gefunden!");
    case 10:
      return with("", " -> Gerät ist nicht vorhanden, funktioniert nicht richtig oder es sind nicht alle Treiber "
                      "installiert!");
    case 11:
      return with("", ": Das Gerät wird nicht mehr gestartet, da Windows beim Starten des Geräts nicht mehr reagierte.");
    case 12: return with("", " hat einen Konfigurationskonflikt!");
    case 14: return with("", " benötigt einen Neustart des Systems!");
    case 17: return with("", " hat einen unbekannten Ressourcetyp!");
    case 21: return with("", " wird entfernt!");
    case 22:
    case 29:
    case 32: return with("", " wurde im Gerätemanager deaktiviert!");
    case 24: return with("", ": Das Gerät ist nicht vorhanden! ");
    case 27: return with("Keine gültige Konfiguration der ", "!");
    case 28: return with("", ": Installation fehlgeschlagen!");
    case 30: return with("", ": Kann IRQ nicht mit anderer Hardware teilen!");
    case 31: return with("", " -> die erforderlichen Treiber können nicht geladen werden!");
    case 33: return with("", ": Address-Konvertierung fehlgeschlagen!");
  }
  // Any number not listed above gets the generic text with the number itself.
  return name + ": Unbekannter Fehler " + std::to_string(problem) + "!";
}

bool CheckDeviceNodes(AdapterTable& adapters, const std::vector<DeviceNode>& nodes, DeviceCheckStep step,
                      IStepReport& report) {
  const bool inStep1 = step == DeviceCheckStep::Adapters;
  if (inStep1)
    report.Report({LogKind::Header, "", "Überprüfe Gerätemanagerinformationen über Hardware..."}, LogTarget::Step1);
  // Nodes from ReadDeviceProblems all carry a problem, so for such a list only an empty one
  // returns true.
  bool none = true;
  int counted = 0;
  for (const auto& node : nodes) {
    if (node.problem == 0) continue;
    none = false;
    // Adapters.Find may return null; the name then falls back to the node's own.
    AdapterEntry* row = node.interface.empty() ? nullptr : adapters.Find(node.interface);
    const std::string text = DeviceProblemText(node.problem, row ? row->displayName : node.name);
    if (row) {
      row->flags |= adapter_flags::kDriverProblem;
      // disabled is only ever set here, never cleared.
      row->disabled = row->disabled || node.problem == 22 || node.problem == 29 || node.problem == 32;
    }
    // Rows of type 3 are the driver adapters that step 5 reports; every other node, including one
    // without a row, belongs to step 1.
    const bool driverAdapter = row && row->type == 3;
    if (inStep1 && !driverAdapter) {
      report.Report({LogKind::Warning, "", text}, LogTarget::Step1);
      ++counted;
      if (row) {
        // problemCount holds the running number of the step-1 warning, so the third warned row
        // gets 3.
        row->problemCount = counted;
        row->help = AdapterHelp::NotReady;
      }
    } else if (!inStep1 && driverAdapter) {
      report.Report({LogKind::Warning, "", text}, LogTarget::Catalogue);
    }
  }
  return none;
}

}  // namespace ratimo::check
