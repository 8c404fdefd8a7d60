// What this machine offers for dialling PPPoE: pppd, its PPPoE plugin, the kernel's PPPoE, and
// the peers the pppd peer folder configures. Every place is a path of its own, so tests read
// fixture trees.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ratimo::check {

struct PppPaths {
  std::filesystem::path peers = "/etc/ppp/peers";
  std::filesystem::path plugins = "/usr/lib/pppd";     // one folder per pppd version
  std::filesystem::path proc = "/proc";
  std::filesystem::path modules;                       // /lib/modules/<running release>
  std::string searchPath;                              // where pppd is looked for, as $PATH

  // This machine's: the peer folder below the system root, pppd on $PATH or in /usr/sbin.
  static PppPaths ThisMachine();
};

struct PppoeSupport {
  std::filesystem::path pppd;  // empty: not installed
  std::string plugin;          // "pppoe.so" or "rp-pppoe.so"; empty: not installed
  bool kernel = false;         // the kernel has PPPoE (loaded, built in or as a module)

  // pppd can dial PPPoE.
  bool Dialer() const { return !pppd.empty() && !plugin.empty(); }
  // The PPPoE protocol is installed: the plugin and the kernel's half.
  bool Protocol() const { return !plugin.empty() && kernel; }
};

PppoeSupport FindPppoeSupport(const PppPaths& paths);

// A PPPoE peer and the interface it dials over (empty when it names none).
struct PeerBinding {
  std::string peer;
  std::string interface;
  bool operator==(const PeerBinding&) const = default;
};

// The peers that dial PPPoE, through the plugin ("nic-IF", or a bare word that names one of
// `interfaces`) or through the pppoe helper on a pty ("-I IF"), sorted by name. Unreadable
// files are left out.
std::vector<PeerBinding> ReadPeerBindings(const std::filesystem::path& peers, const std::vector<std::string>& interfaces);

}  // namespace ratimo::check
