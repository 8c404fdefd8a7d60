#include <cstdlib>

#include "setup/core/running_programs.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"
#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

std::uint32_t AskNumber(Dialogs& dialogs, int prompt, std::uint32_t current, std::uint32_t highest) {
  const std::string answer = dialogs.AskText(Text(prompt), std::to_string(current));
  char* end = nullptr;
  const unsigned long number = std::strtoul(answer.c_str(), &end, 10);
  return end && *end == '\0' && !answer.empty() && number <= highest ? static_cast<std::uint32_t>(number) : current;
}

// The settings dialog's rules: satellite access is a single PC; only Orvel Business knows a
// symmetric line.
ConnectionSettings AskSettings(Dialogs& dialogs, ConnectionSettings settings) {
  settings.product = AskNumber(dialogs, kTextProduct, settings.product, 2);
  settings.environment = settings.product == 2 ? 0 : AskNumber(dialogs, kTextEnvironment, settings.environment, 2);
  settings.symmetric = settings.product == 1 && dialogs.Ask(Text(kTextSymmetric));
  return settings;
}

}  // namespace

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
    if (folder.front() != '/') {
      run.dialogs.Warning(Text(kTextFolderFailed));
      return cancel();
    }
  }
  values.SetAppPath(folder);
  if (!run.quiet) values.WriteConfig(AskSettings(run.dialogs, values.CurrentSettings()));
  return kExitOk;
}

}  // namespace ratimo::setup
