/*
 * Builds step 1's adapter table from the system's network links and judges whether any of them can
 * carry the access test. RunAdapterCheck writes the start-up header lines, sorts the links by
 * index, drops unnamed and loopback links and caps their number, then makes one row per link. It
 * runs the device-node check over the rows, then lets TestMedium classify each row by link type,
 * up state and whether it has a parent device. Evaluate counts the resulting flags to pass or fail
 * the step and preselects a lone usable adapter. The other functions give the texts shown for a
 * row and the operating-system line.
 */
#include "check/core/adapter_check.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>

#include "platform/local_time.h"

namespace ratimo::check {
namespace {

constexpr const char* kEthernetMedium = "Ethernet (802.3)";
constexpr const char* kWanMedium = "WAN";
constexpr const char* kLocalFault = "Lokaler Fehler in der PC-Konfiguration.\n";

// Virtual adapters of DSL modems and of two card families name themselves so; they carry the
// access although they sit on no bus device.
bool NamedAsAccessDevice(const std::string& name) {
  // The match is case-sensitive and may occur anywhere in the shown name.
  return name.find("DSL") != std::string::npos || name.find("AVM Netways") != std::string::npos ||
         name.find("AVM Bluetooth") != std::string::npos;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The medium test of one link: its row's flags, list entry and line.
void TestMedium(AdapterEntry& row, const netlink::LinkInfo& link, int& listed, IStepReport& report) {
  const bool physical = !link.parentDevice.empty();
  if (link.type == ARPHRD_ETHER && (link.flags & IFF_UP)) {
    row.medium = kEthernetMedium;
    row.flags |= adapter_flags::kEthernet;
    const std::string what = Quoted(row.displayName) + " des Typs " + Quoted(row.medium) + " ist aktiv";
    if (!physical && !NamedAsAccessDevice(row.displayName)) {
      row.flags |= adapter_flags::kVirtual;
      row.help = AdapterHelp::Virtual;
      report.Report({LogKind::Info, "", "virtueller Netzwerkadapter  " + what}, LogTarget::Step1);
    } else {
      row.flags |= adapter_flags::kUsable;
      row.help = AdapterHelp::Usable;
      report.Report({LogKind::Ok, "", "Netzwerkadapter  " + what}, LogTarget::Step1);
    }
  } else if (link.type == ARPHRD_PPP && physical && (link.flags & IFF_UP)) {
    row.medium = kWanMedium;
    row.flags |= adapter_flags::kDialUp;
    row.help = AdapterHelp::DialUpOnly;
    report.Report({LogKind::Info, "",
                   "Netzwerkadapter  " + Quoted(row.displayName) + " des Typs " + Quoted(row.medium) + " ist aktiv."},
                  LogTarget::Step1);
  } else {
    return;  // other media, and links that are down, are not listed
  }
  row.listNumber = ++listed;
}

// The step passes with any usable adapter, or with a dial-up one outside setup mode. A
// dial-up-only PC in setup mode gets just a warning: it does not pass, and no error code is set.
// Otherwise the error is K1010 if any row is virtual, and K1000 if none is.
void Evaluate(AdapterCheckResult& result, const StartOptions& options, IStepReport& report) {
  const int usable = result.table.Count(adapter_flags::kUsable);
  const int dialUp = result.table.Count(adapter_flags::kDialUp);
  if (usable > 0 || (dialUp > 0 && !options.setupMode)) {
    report.Report({LogKind::Ok, "K1001", "Es wurde mindestens ein aktiver Netzwerkadapter gefunden."}, LogTarget::Step1);
    result.passed = true;
  } else if (dialUp > 0) {
    report.Report({LogKind::Warning, "",
                   "Es wurde zwar ein aktiver Netzwerkadapter gefunden, dieser fungiert aber als DFÜ-Gerät, eine "
                   "Installation von Orvel Treibern macht bei diesem Adapter keinen Sinn."},
                  LogTarget::Step1);
  } else {
    const bool onlyVirtual = result.table.Count(adapter_flags::kVirtual) > 0;
    const Finding finding = onlyVirtual
                                ? Finding{LogKind::Error, "K1010", "Es wurde nur ein virtueller Netzwerkadapter gefunden."}
                                : Finding{LogKind::Error, "K1000", "Es wurde kein aktiver Netzwerkadapter gefunden!"};
    report.Report(finding, LogTarget::Step1);
    report.SetError(finding.code, kLocalFault + finding.text);
  }
  // Exactly one usable adapter is selected for the user; with two or more, none is preselected.
  if (usable == 1)
    for (auto& row : result.table.rows)
      if (row.Has(adapter_flags::kUsable)) row.selected = true;
}

}  // namespace

// AdapterHelp::None, like any value not listed, falls through to the general text.
const char* HelpText(AdapterHelp help) {
  switch (help) {
    case AdapterHelp::Virtual:
      return "Dieser Netzwerkadapter ist virtuell (er gehört zu keiner Netzwerkkarte) und wird für den PPP over "
             "Ethernet-Test nicht verwendet.";
    case AdapterHelp::Usable:
      return "Dieser Netzwerkadapter ist aktiv und wird für den PPP over Ethernet-Test verwendet.";
    case AdapterHelp::DialUpOnly:
      return "Dieser Netzwerkadapter ist aktiv, kann aber aufgrund seines Medientyps nicht für den PPP over "
             "Ethernet-Test verwendet werden.";
    case AdapterHelp::NotReady:
      return "Dieser Netzwerkadapter ist nicht betriebsbereit, überprüfen Sie den Eintrag im Gerätemanager, nachdem "
             "Sie diese Anwendung beendet haben.";
    case AdapterHelp::None:
      break;
  }
  return "Für den Orvel Internetzugang wird ein Netzwerkadapter (Ethernet-Netzwerkadapter, externes oder internes "
         "Orvel Modem) benötigt. Klicken Sie auf die gelisteten Netzwerkadapter, um deren Status zu erfahren.";
}

// For example, "ID=2: \"eth1\" (betriebsbereit)". Every row that is not virtual, dial-up ones
// included, reads as ready.
std::string ListText(const AdapterEntry& adapter) {
  return "ID=" + std::to_string(adapter.listNumber) + ": " + Quoted(adapter.displayName) +
         (adapter.Has(adapter_flags::kVirtual) ? " (virtueller Netzwerkadapter!)" : " (betriebsbereit)");
}

AdapterCheckResult RunAdapterCheck(const AdapterCheckInput& input, const netlink::LinkDescriber& describer,
                                   const StartOptions& options, IStepReport& report) {
  AdapterCheckResult result;
  report.Report({LogKind::Header, "", "Orvel Installations- und Funktionstest vom " + FormatLocalTime(input.now, "%d.%m.%Y, %H:%M")},
                LogTarget::StartUp);
  report.Report({LogKind::Header, "", "Prüfe Betriebssystem..."}, LogTarget::StartUp);
  report.Report({LogKind::Info, "", "Betriebssystem: " + input.osDescription}, LogTarget::StartUp);

  // The copy leaves the input untouched. Sorting before the erase and the cap keeps the
  // lowest-index links when there are too many.
  std::vector<netlink::LinkInfo> links = input.links;
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  std::erase_if(links, [](const auto& link) {
    return link.name.empty() || (link.flags & IFF_LOOPBACK) || link.type == ARPHRD_LOOPBACK;
  });
  if (links.size() > kMaxAdapters) links.resize(kMaxAdapters);

  report.Report({LogKind::Header, "", "Liste im System verfügbare Netzwerkkarten auf ..."}, LogTarget::Step1);
  for (const auto& link : links) {
    AdapterEntry row;
    row.serviceName = link.name;
    row.displayName = describer.Describe(link);
    report.Report({LogKind::Ok, "", row.displayName}, LogTarget::Step1);
    result.table.rows.push_back(std::move(row));
  }
  CheckDeviceNodes(result.table, input.deviceNodes, DeviceCheckStep::Adapters, report);
  report.Report({LogKind::Header, "", "Teste Netzwerkadapter..."}, LogTarget::Step1);
  int listed = 0;
  // rows[i] and links[i] are matched by position, which holds only while the rows keep the order
  // in which they were pushed.
  for (std::size_t i = 0; i < links.size(); ++i) TestMedium(result.table.rows[i], links[i], listed, report);
  Evaluate(result, options, report);
  return result;
}

std::string OsDescription() {
  utsname system{};
  // If uname fails, the text starts with "Linux" alone.
  std::string text = uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "Linux";
  std::ifstream release("/etc/os-release");
  // Every PRETTY_NAME line is appended, so a missing file adds nothing; PRETTY_NAME="Sample OS"
  // adds ", Sample OS".
  for (std::string line; std::getline(release, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=". Surrounding quotes are stripped only when both ends
    // carry them.
    std::string name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    text += ", " + name;
  }
  return text;
}

}  // namespace ratimo::check
