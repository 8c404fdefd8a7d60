/*
 * Checks whether a pppd peer binds the driver profile's PPPoE protocol to an Ethernet adapter, and
 * manages the wizard's own peer file. CheckBindings marks bound rows from the peer list and builds
 * the binding lines, the verdict and the help text. RepairTarget, WriteAccessPeer and OurPeerOn
 * serve the repair. A peer file counts as the wizard's only when its contents begin with kOurMark,
 * and only such a file is overwritten or returned.
 */
#include "check/core/binding_check.h"

#include <cstring>

#include "platform/atomic_file.h"

namespace ratimo::check {
namespace {

constexpr const char* kOurMark = "# Orvel Zugang, angelegt vom Orvel Installations- und Funktionstest";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A missing or unreadable file never counts as the wizard's.
bool WrittenByUs(const FileRead& file) { return file.error == 0 && file.bytes.starts_with(kOurMark); }

}  // namespace

BindingCheckResult CheckBindings(AdapterTable& adapters, const DriverProfile& profile, bool protocolInstalled,
                                 const std::vector<PeerBinding>& peers) {
  BindingCheckResult r;
  const std::string& protocol = profile.protocolName;
  // Clearing `bound` first keeps marks from an earlier check from surviving; the same loop notes
  // whether any adapter passed.
  for (auto& row : adapters.rows) {
    row.bound = false;
    r.somePassed = r.somePassed || row.passed;
  }
  r.installed = protocolInstalled;
  for (const auto& peer : peers) {
    // Peers with an empty interface, an unknown interface or a non-Ethernet row are listed as
    // deactivated. They are named by the interface, or by the peer name when the interface is
    // empty.
    AdapterEntry* row = peer.interface.empty() ? nullptr : adapters.Find(peer.interface);
    if (row && row->Has(adapter_flags::kEthernet)) {
      row->bound = true;
      r.boundActive = true;
      r.boundPassed = r.boundPassed || row->passed;
      r.bindings.push_back(
          {LogKind::Ok, "", "Aktive Bindung von " + Quoted(protocol) + " an " + Quoted(row->displayName) + "."});
    } else {
      const std::string target = peer.interface.empty() ? peer.peer : peer.interface;
      r.bindings.push_back(
          {LogKind::Info, "", "Deaktivierte Bindung von " + Quoted(protocol) + " an " + Quoted(target) + "."});
    }
  }

  // This is the text for result 2; the branches below replace it once an Ethernet binding exists.
  std::string text = r.installed ? "Das " + Quoted(protocol) + " ist an keine aktive Ethernet-Netzwerkkarte gebunden!"
                                 : "Das " + Quoted(protocol) + " ist nicht installiert!";
  // A binding to a passing adapter decides ahead of one to any other active adapter. Without
  // either, result stays 2.
  if (r.boundPassed) {
    text = "Das " + Quoted(protocol) +
           " ist an eine aktive Ethernet-Netzwerkkarte gebunden, welche den PPP over Ethernet Test bestanden hat!";
    r.result = 0;
  } else if (r.boundActive) {
    text = "Das " + Quoted(protocol) +
           " ist an eine aktive Ethernet-Netzwerkkarte gebunden, welche aber nicht den PPP over Ethernet Test "
           "bestanden hat!";
    if (r.somePassed)
      text += " Dagegen existiert eine Ethernet Netzwerkkarte, die den Test bestanden hat, aber nicht an das "
              "Protokoll gebunden ist!";
    r.result = 1;
  }
  // Indexed by result 0, 1 or 2, the verdict's kind also colours resultLine.
  static const Finding kVerdicts[] = {{LogKind::Ok, "", "Test erfolgreich."},
                                      {LogKind::Warning, "", "Mögliches Problem!"},
                                      {LogKind::Error, "", "Test nicht erfolgreich!"}};
  r.evaluation = {kVerdicts[r.result], {LogKind::Info, "", text}};
  r.resultLine = {kVerdicts[r.result].kind, "", text};
  r.help = "Es muss eine Bindung zwischen dem Protokoll " + Quoted(protocol) +
           " und der für den Orvel - Zugang verwendeten Netzwerkkarte existieren, sonst ist kein Zugang über den " +
           Quoted(profile.adapterName) + " bzw. DFÜ-Netzwerk möglich.";
  return r;
}

const AdapterEntry* RepairTarget(const AdapterTable& adapters) {
  for (const auto& row : adapters.rows)
    if (row.passed) return &row;
  return nullptr;
}

std::string WriteAccessPeer(const std::filesystem::path& peers, const DriverProfile& profile,
                            const std::string& interface, const std::string& plugin) {
  const std::filesystem::path file = peers / profile.entryName;
  const FileRead before = ReadWholeFile(file);
  // An existing file without the marker is refused. A read error other than "not found" is refused
  // too, and ENOENT leads to creating the file.
  if (before.error == 0 && !WrittenByUs(before))
    return "Die Verbindungsdatei " + Quoted(file.string()) +
           " stammt nicht vom Orvel Installations- und Funktionstest und wird nicht verändert.";
  if (before.error != 0 && before.error != ENOENT)
    return "Die Verbindungsdatei " + Quoted(file.string()) + " lässt sich nicht lesen: " + std::strerror(before.error);
  // The account is the user's to add ("user" and the secrets); the rest dials the access.
  const std::string text = std::string(kOurMark) + " für " + interface +
                           "\nplugin " + plugin + "\nnic-" + interface +
                           "\nnoipdefault\ndefaultroute\nusepeerdns\nhide-password\nnoauth\npersist\n"
                           "mtu 1492\nmru 1492\n";
  std::error_code error;
  // The directory error is not checked here; a directory that is still missing makes ReplaceFile
  // fail and is reported there.
  std::filesystem::create_directories(peers, error);
  if (const int failed = ReplaceFile(file, text, Durability::kDurable))
    return "Die Verbindungsdatei " + Quoted(file.string()) + " lässt sich nicht schreiben: " + std::strerror(failed);
  return {};
}

std::string OurPeerOn(const std::filesystem::path& peers, const std::string& interface) {
  // Returns the first peer bound to `interface` whose file carries the marker; peers of the user
  // are passed over.
  for (const auto& binding : ReadPeerBindings(peers, {interface}))
    if (binding.interface == interface && WrittenByUs(ReadWholeFile(peers / binding.peer))) return binding.peer;
  return {};
}

}  // namespace ratimo::check
