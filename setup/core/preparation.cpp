/*
 * Prepares a setup run: checks the version, closes running user programs, then settles the install
 * folder and, unless quiet, the connection settings. The setup-ok flag is cleared first, set only
 * after programs are closed, and cleared again on every cancel.
 */
#include "setup/core/running_programs.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"
#include "setup/core/texts.h"

namespace ratimo::setup {

int Prepare(SetupRun& run, const Switches& switches) {
  SetupValues values(run.registry);
  values.SetSetupOk(false);
  const auto installed = values.InstalledVersion();
  switch (CheckVersion(switches.requiredBuild, switches.packageBuild, installed).kind) {
    case VersionVerdict::kEndSilently:
      return kExitFailed;
    case VersionVerdict::kBuildMissing:
      run.dialogs.Warning(Format(kTextBuildMissing, switches.requiredBuild));
      return kExitFailed;
    case VersionVerdict::kAlreadyInstalled:
      run.dialogs.Warning(Format(kTextAlreadyInstalled, installed->major, installed->minor, installed->build));
      return kExitFailed;
    case VersionVerdict::kFresh:
    case VersionVerdict::kUpdate:
      break;
  }
  // No new folder is stored yet, so these are the programs under the prefix PlacesFor derives from
  // the stored path.
  CloseRunningPrograms(PlacesFor(run).UserPrograms());
  values.SetSetupOk(true);
  const bool known = values.AppPath().has_value();
  std::string folder = PlacesFor(run).prefix.string();
  auto cancel = [&] {
    values.SetSetupOk(false);
    return kExitFailed;
  };
  if (!run.quiet) {
    if (!run.dialogs.Ask(Format(kTextFeatures, folder.c_str()))) return cancel();
    // An update keeps its folder.
    if (!known) folder = run.dialogs.AskText(Text(kTextFolderPrompt), folder);
    if (folder.empty()) {
      run.dialogs.Warning(Text(kTextNoFolder));
      return cancel();
    }
    // Only absolute folders are accepted; a relative answer such as "opt/x" cancels.
    if (folder.front() != '/') {
      run.dialogs.Warning(Text(kTextFolderFailed));
      return cancel();
    }
  }
  values.SetAppPath(folder);
  // Quiet runs store the folder but write no settings.
  if (run.quiet) return kExitOk;
  const auto settings = run.dialogs.AskSettings(values.CurrentSettings());
  if (!settings) return cancel();
  values.WriteConfig(*settings);
  return kExitOk;
}

}  // namespace ratimo::setup
