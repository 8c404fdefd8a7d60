#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "setup/core/components.h"
#include "setup/core/file_tree.h"
#include "setup/core/manifest_file.h"
#include "setup/core/running_programs.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"
#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

namespace fs = std::filesystem;

// Whether no key of the machine's store holds a value any more.
bool HoldsNoValues(Registry& registry, const std::string& key) {
  std::string name;
  RegValue value;
  if (registry.EnumValue(RegRoot::HKLM, key, 0, name, value) == REG_OK) return false;
  for (const auto& sub : registry.SubKeys(RegRoot::HKLM, key))
    if (!HoldsNoValues(registry, key.empty() ? sub : key + "\\" + sub)) return false;
  return true;
}

// The installed folder: `AppPath`, else the tree this program runs from.
InstallPlaces InstalledPlaces(SetupRun& run) {
  InstallPlaces places = PlacesFor(run);
  if (!SetupValues(run.registry).AppPath()) places.prefix = run.stagedTree;
  return places;
}

}  // namespace

int Uninstall(SetupRun& run) {
  if (!run.quiet && !run.dialogs.Ask(Text(kTextAskUninstall))) return kExitOk;
  const InstallPlaces places = InstalledPlaces(run);
  Manifest manifest;
  std::string refusal;
  switch (ReadManifestFile(places, manifest, refusal)) {
    case ManifestState::kMissing:
      run.dialogs.Warning(Format(kTextManifestMissing, places.ManifestFile().c_str()));
      return kExitFailed;
    case ManifestState::kRefused:
      run.dialogs.Warning(refusal);
      return kExitFailed;
    case ManifestState::kRead:
      break;
  }
  CloseRunningPrograms(places.UserPrograms());
  bool restartNeeded = false;
  if (fs::exists(places.Program("vrxsvc")))
    restartNeeded |= !RunServiceRegistration(places.Program("vrxsvc"), "-unregserver", run.dialogs);
  if (fs::exists(places.Library("libvrx.so")))
    restartNeeded |= !RegisterLibrary(places.Library("libvrx.so"), false, run.dialogs);

  bool complete = true;
  for (const auto* entries : {&manifest.files, &manifest.links})
    for (const auto& entry : *entries) {
      const bool isLink = fs::is_symlink(fs::symlink_status(entry));
      if (entries == &manifest.links && !isLink) continue;  // replaced by something not ours
      if (int error = RemoveEntry(entry)) {
        run.dialogs.Warning(Format(kTextRemoveFailed, entry.c_str(), std::strerror(error)));
        complete = false;
      }
    }
  RemoveEntry(places.ManifestFile());
  SetupValues values(run.registry);
  if (values.RemoveAll() != REG_OK) {
    run.dialogs.Warning(run.registry.LastErrorText());
    complete = false;
  }
  // The registry file this installation made goes too once nothing is left in it.
  if (manifest.store && HoldsNoValues(run.registry, "")) RemoveEntry(*manifest.store);
  // Only the folders it made, and only when they are empty: others' files stay.
  for (auto dir = manifest.dirs.rbegin(); dir != manifest.dirs.rend(); ++dir) ::rmdir(dir->c_str());
  if (!run.quiet) run.dialogs.Notice(Text(kTextUninstalled));
  if (!run.quiet && restartNeeded && run.dialogs.Ask(Text(kTextRestartAfterChanges))) {
    if (int error = run.restarter.Restart()) run.dialogs.Warning(Format(kTextRestartFailed, -error));
  }
  return complete && !restartNeeded ? kExitOk : kExitFailed;
}

}  // namespace ratimo::setup
