/*
 * Writes and removes the component's HKCR entries, its systemd unit and the bus and polkit files.
 * RegisterServer first uninstalls any service. Then, in one HKCR transaction, it clears
 * LocalService and the class key and rewrites every entry. It then installs the unit in service
 * mode and writes the three files. UnregisterServer deletes the class keys, uninstalls the
 * service, deletes the AppID keys and removes the files. RegisteredAsService reads the mode back
 * from the AppID key.
 */
#include "service/host/registration.h"

#include <filesystem>
#include <vector>

#include "common/iratimo.h"
#include "platform/registry/reg_script.h"
#include "service/files/atomic_file.h"
#include "service/host/change_actions.h"

namespace ratimo {
namespace {

using namespace service_ids;

constexpr const char* kClassName = "Ratimo Class";
constexpr const char* kExecutableEntry = "AppID\\VRXSvc.EXE";

const std::string kAppIdKey = JoinKey({"AppID", kAppId});
const std::string kClsidKey = JoinKey({"CLSID", kClsid});
const std::string kTypeLibKey = JoinKey({"TypeLib", kTypeLib});

// Deleting something that is absent counts as success, so registering over a clean machine does
// not fail.
RegStatus Tolerant(RegStatus status) { return status == REG_NOT_FOUND ? REG_OK : status; }

// Stops and deletes an installed service; nothing to do when none is installed.
bool Uninstall(UnitManager& units, ServiceLog& log) {
  // Without a unit file there is nothing to stop or delete.
  if (!units.Installed()) return true;
  bool ok = true;
  // Deleting is tried even when stopping failed; the result is false if either step failed.
  if (!units.Stop()) {
    log.Error("Could not stop service");
    ok = false;
  }
  if (!units.Delete()) {
    log.Error("Could not delete service");
    ok = false;
  }
  return ok;
}

// The registry's error text is logged only for a failed status.
HRESULT Result(RegStatus status, Registry& registry, ServiceLog& log) {
  if (status != REG_OK) log.Error(registry.LastErrorText());
  return HResultFromWin32(status);
}

}  // namespace

HRESULT RegisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                       const std::string& executable, bool asService, ServiceLog& log) {
  // A failed uninstall aborts before the registry is touched, so the old entries stay as they
  // were.
  if (!Uninstall(units, log)) return E_FAIL;
  const std::string folder = std::filesystem::path(executable).parent_path().string();
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    // LocalService is cleared first and re-added further down only with asService, so a plain
    // -regserver after -service leaves service mode.
    if (RegStatus s = Tolerant(w.DeleteValue(RegRoot::HKCR, kAppIdKey, "LocalService")); s != REG_OK) return s;
    const std::string classKey[] = {kClsidKey};
    // Deleting the whole class key drops subkeys left by an earlier registration before the
    // entries are written anew.
    if (RegStatus s = DeleteKeys(w, RegRoot::HKCR, classKey); s != REG_OK) return s;
    std::vector<RegSzEntry> entries = {
        {kAppIdKey, "", kServiceName},
        {kExecutableEntry, "AppID", kAppId},
        {kProgIdVersioned, "", kClassName},
        {JoinKey({kProgIdVersioned, "CLSID"}), "", kClsid},
        {kProgId, "", kClassName},
        {JoinKey({kProgId, "CLSID"}), "", kClsid},
        {JoinKey({kProgId, "CurVer"}), "", kProgIdVersioned},
        {kClsidKey, "", kClassName},
        {kClsidKey, "AppID", kAppId},
        {JoinKey({kClsidKey, "ProgID"}), "", kProgIdVersioned},
        {JoinKey({kClsidKey, "VersionIndependentProgID"}), "", kProgId},
        {JoinKey({kClsidKey, "LocalServer32"}), "", executable},
        {JoinKey({kClsidKey, "TypeLib"}), "", kTypeLib},
        {JoinKey({kTypeLibKey, "1.0"}), "", kTypeLibHelp},
        {JoinKey({kTypeLibKey, "1.0", "0", "linux"}), "", executable},
        {JoinKey({kTypeLibKey, "1.0", "FLAGS"}), "", "0"},
        {JoinKey({kTypeLibKey, "1.0", "HELPDIR"}), "", folder},
    };
    // Each of the two interfaces gets its name, its TypeLib key and a Version value of "1.0".
    for (auto [iid, name] : {std::pair{kIRatimoIid, "IRatimo"}, {kIRatimoEventsIid, "_IRatimoEvents"}}) {
      entries.push_back({JoinKey({"Interface", iid}), "", name});
      entries.push_back({JoinKey({"Interface", iid, "TypeLib"}), "", kTypeLib});
      entries.push_back({JoinKey({"Interface", iid, "TypeLib"}), "Version", "1.0"});
    }
    if (asService) entries.push_back({kAppIdKey, "LocalService", kServiceName});
    if (RegStatus s = WriteSzEntries(w, RegRoot::HKCR, entries); s != REG_OK) return s;
    // Programmable is written as an empty key, with no value.
    return w.CreateKey(RegRoot::HKCR, JoinKey({kClsidKey, "Programmable"}));
  });
  if (status != REG_OK) return Result(status, registry, log);
  // The unit is written only after the registry transaction succeeded.
  if (asService && !units.Install(UnitText(executable))) {
    log.Error("Could not start service");
    return E_FAIL;
  }
  // The files are written in order bus policy, actions, bus service, and the first failure skips
  // the rest. Any failure is reported as HRESULT_FILE_NOT_FOUND, with the folders of the service
  // file and the action file named in the log.
  if (!ReplaceFileAtomically(files.busPolicy, BusPolicyText()) ||
      !ReplaceFileAtomically(files.actions, ActionPolicyText()) ||
      !ReplaceFileAtomically(files.busService, BusServiceText(executable, asService))) {
    log.Error("Die Bus- und Berechtigungsdateien konnten nicht geschrieben werden: " +
              files.busService.parent_path().string() + ", " + files.actions.parent_path().string());
    return HRESULT_FILE_NOT_FOUND;
  }
  return S_OK;
}

HRESULT UnregisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                         ServiceLog& log) {
  const std::string classKeys[] = {kClsidKey, kProgId, kProgIdVersioned, kTypeLibKey,
                                   JoinKey({"Interface", kIRatimoIid}), JoinKey({"Interface", kIRatimoEventsIid})};
  // The class keys go in a transaction of their own; if it fails, the function returns before the
  // service or any file is touched.
  RegStatus status = registry.Transact(
      RegRoot::HKCR, [&](RegWriter& w) { return DeleteKeys(w, RegRoot::HKCR, classKeys); });
  if (status != REG_OK) return Result(status, registry, log);
  const bool uninstalled = Uninstall(units, log);
  // The AppID keys are deleted only after the service has been uninstalled.
  const std::string appIdKeys[] = {kAppIdKey, kExecutableEntry};
  status = registry.Transact(
      RegRoot::HKCR, [&](RegWriter& w) { return DeleteKeys(w, RegRoot::HKCR, appIdKeys); });
  // One error code is shared and ignored, so the files are removed even when the AppID transaction
  // failed.
  std::error_code ec;
  std::filesystem::remove(files.busService, ec);
  std::filesystem::remove(files.busPolicy, ec);
  std::filesystem::remove(files.actions, ec);
  // A registry failure is reported ahead of a failed uninstall.
  if (status != REG_OK) return Result(status, registry, log);
  return uninstalled ? S_OK : E_FAIL;
}

// asService is reset first, so it is false on every path that does not set it.
RegStatus RegisteredAsService(Registry& registry, bool& asService) {
  asService = false;
  if (!registry.KeyExists(RegRoot::HKCR, kAppIdKey)) return REG_NOT_FOUND;
  auto value = registry.GetValue(RegRoot::HKCR, kAppIdKey, "LocalService");
  // asService is true only when LocalService was found and its AsString() result tests true.
  asService = value && value->AsString();
  return REG_OK;
}

}  // namespace ratimo
