// What one run of setup works with, and its three modes.
#pragma once
#include <filesystem>
#include <functional>

#include "platform/registry/registry.h"
#include "setup/core/dialogs.h"
#include "setup/core/install_places.h"
#include "setup/core/restart.h"
#include "setup/core/switches.h"

namespace ratimo::setup {

struct SetupRun {
  Registry& registry;
  Dialogs& dialogs;
  Restarter& restarter;
  // The tree this program was installed into by `cmake --install` (its bin/ holds vrxinst).
  std::filesystem::path stagedTree;
  bool quiet = false;
  // The already-optimised check of the service's optimiser.
  std::function<bool()> alreadyOptimised;
};

// The prefix to install into or remove from: `AppPath` when it names one, else the default.
InstallPlaces PlacesFor(SetupRun& run);

// "/p": the version check, `SetupOk`, the questions for folder and settings, `AppPath`, `Config`.
int Prepare(SetupRun& run, const Switches& switches);
// "/s" and "/n": copying from the staged tree, registration, capabilities, desktop entries,
// the optimisation offer.
int Complete(SetupRun& run);
// "/u": unregistration and removal of exactly what the manifest names.
int Uninstall(SetupRun& run);

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;

}  // namespace ratimo::setup
