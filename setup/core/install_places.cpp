/*
 * Derives every path an installation touches from the system root and the prefix: programs,
 * libraries and manual pages lie below the prefix, links and desktop entries below the root. Scope
 * gathers the outside places into the ManifestScope that ParseManifest checks a manifest against.
 */
#include "setup/core/install_places.h"

#include "platform/desktop_entry.h"
#include "platform/paths.h"
#include "service/host/server_files.h"

namespace ratimo::setup {

std::filesystem::path InstallPlaces::DefaultPrefix(const std::filesystem::path& root) {
  return root / "opt/orvel-ratimo";
}

std::vector<std::filesystem::path> InstallPlaces::UserPrograms() const {
  std::vector<std::filesystem::path> programs;
  for (const auto& name : kUserPrograms) programs.push_back(Program(name));
  return programs;
}

std::filesystem::path InstallPlaces::ManPage(const std::string& program) const {
  return prefix / "share/man/man1" / (program + ".1");
}

std::filesystem::path InstallPlaces::ProgramLink(const std::string& name) const {
  return root / "usr/local/bin" / name;
}

std::filesystem::path InstallPlaces::ManPageLink(const std::string& program) const {
  return root / "usr/local/share/man/man1" / (program + ".1");
}

std::filesystem::path InstallPlaces::MenuEntry() const { return RatmonMenuEntry(root); }

std::filesystem::path InstallPlaces::AutostartEntry() const { return RatmonAutostartEntry(root); }

std::filesystem::path InstallPlaces::Store() const { return MachineStateDir() / "registry.db"; }

std::vector<std::filesystem::path> InstallPlaces::ServiceFiles() const {
  const ServerFiles files = ServerFiles::Default();
  return {files.busService, files.busPolicy, files.actions, files.unit};
}

ManifestScope InstallPlaces::Scope() const {
  // Desktop entries start the outside files, links start empty and are filled below, and the store
  // is the registry file.
  ManifestScope scope{prefix, {MenuEntry(), AutostartEntry()}, {}, Store(), root};
  for (const auto& file : ServiceFiles()) scope.outsideFiles.insert(file);
  // Each program in kPrograms adds two allowed links: its search-path link and its manual page
  // link.
  for (const auto& program : kPrograms) {
    scope.outsideLinks.insert(ProgramLink(program));
    scope.outsideLinks.insert(ManPageLink(program));
  }
  return scope;
}

}  // namespace ratimo::setup
