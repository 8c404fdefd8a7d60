/*
 * Completes an installation. It copies the staged tree into the prefix, writes a manifest of the
 * files, links and folders it made, and registers the library and the service. It then places
 * desktop entries and command links, and offers the optimisation and a restart. The manifest is
 * written once right after copying and again once links, service files and outside folders are
 * known. Files and links listed before but no longer listed are removed. A failed registration
 * does not stop the run, but it makes the result kExitFailed.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/desktop_entry.h"
#include "platform/atomic_file.h"
#include "setup/core/components.h"
#include "setup/core/desktop_user.h"
#include "setup/core/file_tree.h"
#include "setup/core/manifest_file.h"
#include "setup/core/processes.h"
#include "setup/core/raw_sockets.h"
#include "setup/core/setup_run.h"
#include "setup/core/setup_values.h"
#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

namespace fs = std::filesystem;

void AddDir(Manifest& manifest, const fs::path& dir) {
  // Keeps dirs free of duplicates and keeps their order.
  if (std::find(manifest.dirs.begin(), manifest.dirs.end(), dir) == manifest.dirs.end()) manifest.dirs.push_back(dir);
}

// Everything completion may write outside the prefix, whose missing folders it then made.
std::vector<fs::path> OutsidePlaces(const InstallPlaces& places) {
  std::vector<fs::path> outside = places.ServiceFiles();
  outside.insert(outside.end(), {places.MenuEntry(), places.AutostartEntry(), places.Store()});
  for (const auto& program : kPrograms) outside.insert(outside.end(), {places.ProgramLink(program), places.ManPageLink(program)});
  return outside;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // An error, such as a missing prefix, counts as not the same folder.
  return fs::equivalent(a, b, ec);
}

// Copies the staged tree into the prefix (nothing to copy when the package put it there),
// listing every file; the manifest of the last installation itself is not part of it.
bool PlaceFiles(const fs::path& staged, const InstallPlaces& places, Manifest& manifest, Dialogs& dialogs) {
  const bool inPlace = SameFolder(staged, places.prefix);
  const fs::path ownManifest = places.ManifestFile().lexically_relative(places.prefix);
  for (const auto& relative : ListTree(staged)) {
    if (relative == ownManifest) continue;
    const fs::path target = places.prefix / relative;
    if (!inPlace) {
      int error = MakeFolders(target.parent_path(), manifest.dirs);
      if (!error) error = PlaceCopy(staged / relative, target);
      // The first folder or copy that fails ends placement with a warning, and Complete then
      // returns kExitFailed.
      if (error) {
        dialogs.Warning(Format(kTextCopyFailed, target.c_str(), std::strerror(error)));
        return false;
      }
    }
    manifest.files.insert(target);
  }
  return true;
}

// A link on the search path or the manual's path; a file of that name that is not ours stays.
void PlaceLink(const fs::path& link, const fs::path& target, Manifest& manifest, Dialogs& dialogs) {
  std::error_code ec;
  const auto status = fs::symlink_status(link, ec);
  // For example, an existing link to the same target is kept and recorded, while a regular file or
  // a link pointing elsewhere is left alone and only reported.
  if (fs::exists(status) && !(fs::is_symlink(status) && fs::read_symlink(link, ec) == target)) {
    dialogs.Notice(Format(kTextNameTaken, link.c_str()));
    return;
  }
  if (!fs::exists(status)) {
    fs::create_directories(link.parent_path(), ec);
    fs::create_symlink(target, link, ec);
    // A link that could not be made stays out of the manifest.
    if (ec) return;
  }
  manifest.links.insert(link);
}

void PlaceDesktopEntries(const InstallPlaces& places, Manifest& manifest, Dialogs& dialogs) {
  for (const auto& [entry, autostart] : {std::pair{places.MenuEntry(), false}, {places.AutostartEntry(), true}}) {
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    // Each entry is written durably; a failure is reported, and the other entry is still written.
    if (int error = ReplaceFile(entry, RatmonDesktopEntry(places.Program("ratmon"), autostart), Durability::kDurable)) {
      dialogs.Warning(Format(kTextCopyFailed, entry.c_str(), std::strerror(error)));
      continue;
    }
    manifest.files.insert(entry);
  }
}

void RestartNow(SetupRun& run) {
  // Restart returns a negative error code, which is negated for display.
  if (int error = run.restarter.Restart()) run.dialogs.Warning(Format(kTextRestartFailed, -error));
}

// The optimisation is offered unless it is in force; when chosen, ratmon applies it and this
// waits for it, so that the restart it needs is offered only once it is written.
void OfferOptimisation(SetupRun& run, const InstallPlaces& places, bool restartNeeded) {
  const fs::path ratmon = places.Program("ratmon");
  // A quiet run, an optimisation already in force, or a No skips it. In that case ratmon is
  // started for the desktop user unless a restart is pending, and the restart is offered only when
  // the run is not quiet.
  if (run.quiet || run.alreadyOptimised() || !run.dialogs.Ask(Text(kTextAskOptimise))) {
    if (!restartNeeded) StartForDesktopUser(ratmon);
    else if (!run.quiet && run.dialogs.Ask(Text(kTextRestartForInit))) RestartNow(run);
    return;
  }
  const std::vector<std::string> optimise{ratmon.string(), "/o1"};
  // The call waits for ratmon /o1, so the restart question comes only after the setting is
  // written; a failure is only reported.
  const ProcessResult applied = RunAndWait(optimise);
  if (applied.status != 0) run.dialogs.Warning(Format(kTextRunFailed, CommandText(optimise).c_str()));
  if (run.dialogs.Ask(Text(kTextRestartAfterOptimise))) RestartNow(run);
  else if (!restartNeeded) StartForDesktopUser(ratmon);
}

}  // namespace

int Complete(SetupRun& run) {
  const InstallPlaces places = PlacesFor(run);
  // Only a tree containing bin/vrxinst counts as staged.
  if (!fs::exists(run.stagedTree / "bin/vrxinst")) {
    run.dialogs.Warning(Format(kTextNoStagedTree, run.stagedTree.c_str()));
    return kExitFailed;
  }
  Manifest before;
  std::string refusal;
  const ManifestState state = ReadManifestFile(places, before, refusal);
  if (state == ManifestState::kRefused) {
    run.dialogs.Warning(refusal);
    return kExitFailed;
  }
  // What an update finds made by the installation before stays made by it.
  Manifest manifest{places.prefix, before.dirs, {}, {}, before.store};
  // The store is recorded when this run will create it, or when an earlier installation already
  // recorded it.
  if (!fs::exists(places.Store()) && !manifest.store) manifest.store = places.Store();
  // Folders missing now are remembered, so those that exist after placing can be added to dirs as
  // made by this installation.
  std::set<fs::path> missingBefore;
  for (const auto& place : OutsidePlaces(places))
    for (const auto& folder : MissingFolders(place)) missingBefore.insert(folder);

  if (!PlaceFiles(run.stagedTree, places, manifest, run.dialogs)) return kExitFailed;
  // The trailing slash keeps a file in /opt/app2 from matching the prefix /opt/app.
  const std::string inPrefix = places.prefix.string() + "/";
  for (const auto& file : before.files)  // left over from the version before
    if (!manifest.files.count(file) && file.string().starts_with(inPrefix)) RemoveEntry(file);
  // The first write records the copied files before any registration runs.
  int error = MakeFolders(places.ManifestFile().parent_path(), manifest.dirs);
  // error is assigned inside the condition, so the warning shows whichever of the two steps
  // failed.
  if (error || (error = WriteManifestFile(places, manifest))) {
    run.dialogs.Warning(Format(kTextCopyFailed, places.ManifestFile().c_str(), std::strerror(error)));
    return kExitFailed;
  }

  SetupValues values(run.registry);
  bool restartNeeded = false;
  // A failed record, library registration or service registration is shown and marks a restart as
  // needed; the run carries on.
  if (values.RecordInstallation(PackageVersion(), places.prefix.string(), places.Program("vrxinst").string() + " /u") !=
      REG_OK) {
    run.dialogs.Warning(run.registry.LastErrorText());
    restartNeeded = true;
  }
  if (!RegisterLibrary(places.Library("libvrx.so"), true, run.dialogs)) restartNeeded = true;
  if (!RunServiceRegistration(places.Program("vrxsvc"), "-service", run.dialogs)) restartNeeded = true;
  for (const auto& program : kRawSocketPrograms) GrantRawSockets(places.Program(program), places.prefix / "lib", run.dialogs);
  PlaceDesktopEntries(places, manifest, run.dialogs);
  for (const auto& program : kPrograms) {
    PlaceLink(places.ProgramLink(program), places.Program(program), manifest, run.dialogs);
    if (fs::exists(places.ManPage(program)))
      PlaceLink(places.ManPageLink(program), places.ManPage(program), manifest, run.dialogs);
  }
  for (const auto& link : before.links)  // a manual page the new version no longer has
    if (!manifest.links.count(link) && fs::is_symlink(fs::symlink_status(link))) RemoveEntry(link);
  // Service files are listed only when they are present now.
  for (const auto& file : places.ServiceFiles())
    if (fs::exists(file)) manifest.files.insert(file);
  for (const auto& folder : missingBefore)
    if (fs::exists(folder)) AddDir(manifest, folder);
  if ((error = WriteManifestFile(places, manifest))) {
    run.dialogs.Warning(Format(kTextCopyFailed, places.ManifestFile().c_str(), std::strerror(error)));
    return kExitFailed;
  }
  // Silent is cleared after the final manifest write, so the next run asks questions again unless
  // /q is given.
  values.DeleteSilent();
  if (!run.quiet) run.dialogs.Notice(Format(kTextInstalled, places.prefix.c_str()));
  OfferOptimisation(run, places, restartNeeded);
  // A pending restart is reported as kExitFailed, even though everything was placed.
  return restartNeeded ? kExitFailed : kExitOk;
}

}  // namespace ratimo::setup
