// Where an installation lives: the prefix (default /opt/orvel-ratimo, below RATIMO_ROOT when it
// is set), its manifest, and the few places outside the prefix it writes to.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "setup/core/manifest.h"

namespace ratimo::setup {

// The suite's programs: what gets a link on the search path and a manual page.
inline const std::vector<std::string> kPrograms = {"vrxinst", "vrxsvc",     "ratmon",
                                                   "orvelcheck", "lineprobe", "ratimo-reg"};
// Programs a user keeps running: closed before their files change.
inline const std::vector<std::string> kUserPrograms = {"ratmon", "orvelcheck"};
// Programs that open raw sockets as a normal user.
inline const std::vector<std::string> kRawSocketPrograms = {"orvelcheck", "lineprobe"};

struct InstallPlaces {
  std::filesystem::path root;  // SystemRoot()
  std::filesystem::path prefix;

  // <root>/opt/orvel-ratimo.
  static std::filesystem::path DefaultPrefix(const std::filesystem::path& root);

  std::filesystem::path Program(const std::string& name) const { return prefix / "bin" / name; }
  std::vector<std::filesystem::path> UserPrograms() const;
  std::filesystem::path Library(const std::string& name) const { return prefix / "lib" / name; }
  std::filesystem::path ManPage(const std::string& program) const;
  std::filesystem::path ManifestFile() const { return prefix / "share/orvel-ratimo/manifest"; }
  std::filesystem::path ProgramLink(const std::string& name) const;
  std::filesystem::path ManPageLink(const std::string& program) const;
  // ratmon's entry in the applications menu and its XDG autostart entry (started at every
  // user's login).
  std::filesystem::path MenuEntry() const;
  std::filesystem::path AutostartEntry() const;
  // What the service's registration writes: bus service file, bus policy, polkit actions, unit.
  std::vector<std::filesystem::path> ServiceFiles() const;
  // The machine's registry file (MachineStateDir(), so below the root).
  std::filesystem::path Store() const;

  ManifestScope Scope() const;
};

}  // namespace ratimo::setup
