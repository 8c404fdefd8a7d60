/*
 * Writes and removes the registry entries for the engine class under HKCR, each as one
 * transaction. Registration deletes the class key, writes the AppID, versioned and
 * version-independent ProgID and class entries as string values, and then creates the empty
 * Programmable key. Unregistration deletes the class key, both ProgID keys and both AppID keys.
 */
#include "engine/registration.h"

#include "common/registry_keys.h"
#include "platform/registry/reg_script.h"

namespace ratimo {
namespace {

using namespace keys;

constexpr const char* kClassName = "Ratmon Class";
// The class key path, built once from the class identifier and used by both functions.
const std::string kClsidKey = JoinKey({"CLSID", kEngineClsid});

}  // namespace

HRESULT RegisterEngine(Registry& registry, const std::string& modulePath) {
  // An empty value name writes the key's default value.
  const RegSzEntry entries[] = {
      {JoinKey({"AppID", kEngineAppId}), "", "VRX"},
      {JoinKey({"AppID", "VRX.DLL"}), "AppID", kEngineAppId},
      {kEngineProgIdVersioned, "", kClassName},
      {JoinKey({kEngineProgIdVersioned, "CLSID"}), "", kEngineClsid},
      {kEngineProgId, "", kClassName},
      {JoinKey({kEngineProgId, "CLSID"}), "", kEngineClsid},
      {JoinKey({kEngineProgId, "CurVer"}), "", kEngineProgIdVersioned},
      {kClsidKey, "", kClassName},
      {kClsidKey, "AppID", kEngineAppId},
      {JoinKey({kClsidKey, "ProgID"}), "", kEngineProgIdVersioned},
      {JoinKey({kClsidKey, "VersionIndependentProgID"}), "", kEngineProgId},
      {JoinKey({kClsidKey, "InprocServer32"}), "", modulePath},
      {JoinKey({kClsidKey, "InprocServer32"}), "ThreadingModel", "Apartment"},
      {JoinKey({kClsidKey, "TypeLib"}), "", kEngineTypeLib},
  };
  const std::string classKey[] = {kClsidKey};
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    // The class key is rewritten from scratch, so nothing of an older registration lingers.
    if (RegStatus s = DeleteKeys(w, RegRoot::HKCR, classKey); s != REG_OK) return s;
    if (RegStatus s = WriteSzEntries(w, RegRoot::HKCR, entries); s != REG_OK) return s;
    return w.CreateKey(RegRoot::HKCR, JoinKey({kClsidKey, "Programmable"}));
  });
  // The registry status, which is the first failing step's status or success, is converted to an
  // HRESULT.
  return HResultFromWin32(status);
}

HRESULT UnregisterEngine(Registry& registry) {
  const std::string keysToRemove[] = {kClsidKey, kEngineProgId, kEngineProgIdVersioned,
                                      JoinKey({"AppID", "VRX.DLL"}), JoinKey({"AppID", kEngineAppId})};
  RegStatus status = registry.Transact(
      RegRoot::HKCR, [&](RegWriter& w) { return DeleteKeys(w, RegRoot::HKCR, keysToRemove); });
  return HResultFromWin32(status);
}

}  // namespace ratimo
