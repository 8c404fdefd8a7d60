/*
 * Uses the stored application path as prefix, else the default prefix below the system root.
 */
#include "platform/paths.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"

namespace ratimo::setup {

InstallPlaces PlacesFor(SetupRun& run) {
  const auto root = SystemRoot();
  const auto appPath = SetupValues(run.registry).AppPath();
  return {root, appPath ? std::filesystem::path(*appPath) : InstallPlaces::DefaultPrefix(root)};
}

}  // namespace ratimo::setup
