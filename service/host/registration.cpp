#include "service/host/registration.h"

#include <filesystem>
#include <tuple>
#include <vector>

#include "common/iratimo.h"
#include "service/files/atomic_file.h"

namespace ratimo {
namespace {

using namespace service_ids;

constexpr const char* kClassName = "Ratimo Class";
constexpr const char* kExecutableEntry = "AppID\\VRXSvc.EXE";

std::string Key(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (auto part : parts) {
    if (!key.empty()) key += '\\';
    key += part;
  }
  return key;
}

const std::string kAppIdKey = Key({"AppID", kAppId});
const std::string kClsidKey = Key({"CLSID", kClsid});
const std::string kTypeLibKey = Key({"TypeLib", kTypeLib});

RegStatus Tolerant(RegStatus status) { return status == REG_NOT_FOUND ? REG_OK : status; }

// Stops and deletes an installed service; nothing to do when none is installed.
bool Uninstall(UnitManager& units, ServiceLog& log) {
  if (!units.Installed()) return true;
  bool ok = true;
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

HRESULT Result(RegStatus status, Registry& registry, ServiceLog& log) {
  if (status != REG_OK) log.Error(registry.LastErrorText());
  return HResultFromWin32(status);
}

}  // namespace

HRESULT RegisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                       const std::string& executable, bool asService, ServiceLog& log) {
  if (!Uninstall(units, log)) return E_FAIL;
  const std::string folder = std::filesystem::path(executable).parent_path().string();
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    if (RegStatus s = Tolerant(w.DeleteValue(RegRoot::HKCR, kAppIdKey, "LocalService")); s != REG_OK) return s;
    if (RegStatus s = Tolerant(w.DeleteKey(RegRoot::HKCR, kClsidKey)); s != REG_OK) return s;
    std::vector<std::tuple<std::string, std::string, std::string>> entries = {
        {kAppIdKey, "", kServiceName},
        {kExecutableEntry, "AppID", kAppId},
        {kProgIdVersioned, "", kClassName},
        {Key({kProgIdVersioned, "CLSID"}), "", kClsid},
        {kProgId, "", kClassName},
        {Key({kProgId, "CLSID"}), "", kClsid},
        {Key({kProgId, "CurVer"}), "", kProgIdVersioned},
        {kClsidKey, "", kClassName},
        {kClsidKey, "AppID", kAppId},
        {Key({kClsidKey, "ProgID"}), "", kProgIdVersioned},
        {Key({kClsidKey, "VersionIndependentProgID"}), "", kProgId},
        {Key({kClsidKey, "LocalServer32"}), "", executable},
        {Key({kClsidKey, "TypeLib"}), "", kTypeLib},
        {Key({kTypeLibKey, "1.0"}), "", kTypeLibHelp},
        {Key({kTypeLibKey, "1.0", "0", "linux"}), "", executable},
        {Key({kTypeLibKey, "1.0", "FLAGS"}), "", "0"},
        {Key({kTypeLibKey, "1.0", "HELPDIR"}), "", folder},
    };
    for (auto [iid, name] : {std::pair{kIRatimoIid, "IRatimo"}, {kIRatimoEventsIid, "_IRatimoEvents"}}) {
      entries.emplace_back(Key({"Interface", iid}), "", name);
      entries.emplace_back(Key({"Interface", iid, "TypeLib"}), "", kTypeLib);
      entries.emplace_back(Key({"Interface", iid, "TypeLib"}), "Version", "1.0");
    }
    if (asService) entries.emplace_back(kAppIdKey, "LocalService", kServiceName);
    for (const auto& [key, name, value] : entries)
      if (RegStatus s = w.SetValue(RegRoot::HKCR, key, name, RegValue::Sz(value)); s != REG_OK) return s;
    return w.CreateKey(RegRoot::HKCR, Key({kClsidKey, "Programmable"}));
  });
  if (status != REG_OK) return Result(status, registry, log);
  if (asService && !units.Install(UnitText(executable))) {
    log.Error("Could not start service");
    return E_FAIL;
  }
  if (!ReplaceFileAtomically(files.busPolicy, BusPolicyText()) ||
      !ReplaceFileAtomically(files.busService, BusServiceText(executable, asService))) {
    log.Error("Die Busdateien konnten nicht geschrieben werden: " + files.busService.parent_path().string());
    return HRESULT_FILE_NOT_FOUND;
  }
  return S_OK;
}

HRESULT UnregisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                         ServiceLog& log) {
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    for (const std::string& key : {kClsidKey, std::string(kProgId), std::string(kProgIdVersioned), kTypeLibKey,
                                   Key({"Interface", kIRatimoIid}), Key({"Interface", kIRatimoEventsIid})})
      if (RegStatus s = Tolerant(w.DeleteKey(RegRoot::HKCR, key)); s != REG_OK) return s;
    return REG_OK;
  });
  if (status != REG_OK) return Result(status, registry, log);
  const bool uninstalled = Uninstall(units, log);
  status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    for (const std::string& key : {kAppIdKey, std::string(kExecutableEntry)})
      if (RegStatus s = Tolerant(w.DeleteKey(RegRoot::HKCR, key)); s != REG_OK) return s;
    return REG_OK;
  });
  std::error_code ec;
  std::filesystem::remove(files.busService, ec);
  std::filesystem::remove(files.busPolicy, ec);
  if (status != REG_OK) return Result(status, registry, log);
  return uninstalled ? S_OK : E_FAIL;
}

RegStatus RegisteredAsService(Registry& registry, bool& asService) {
  asService = false;
  if (!registry.KeyExists(RegRoot::HKCR, kAppIdKey)) return REG_NOT_FOUND;
  auto value = registry.GetValue(RegRoot::HKCR, kAppIdKey, "LocalService");
  asService = value && value->AsString();
  return REG_OK;
}

}  // namespace ratimo
