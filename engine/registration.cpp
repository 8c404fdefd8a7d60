#include "engine/registration.h"

#include "common/registry_keys.h"

namespace ratimo {
namespace {

constexpr const char* kClassName = "Ratmon Class";

std::string Key(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (auto part : parts) {
    if (!key.empty()) key += '\\';
    key += part;
  }
  return key;
}

}  // namespace

HRESULT RegisterEngine(Registry& registry, const std::string& modulePath) {
  using namespace keys;
  const std::string clsidKey = Key({"CLSID", kEngineClsid});
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    // The class key is rewritten from scratch, so nothing of an older registration lingers.
    if (RegStatus s = w.DeleteKey(RegRoot::HKCR, clsidKey); s != REG_OK && s != REG_NOT_FOUND)
      return s;
    const struct {
      std::string key, name, value;
    } entries[] = {
        {Key({"AppID", kEngineAppId}), "", "VRX"},
        {Key({"AppID", "VRX.DLL"}), "AppID", kEngineAppId},
        {kEngineProgIdVersioned, "", kClassName},
        {Key({kEngineProgIdVersioned, "CLSID"}), "", kEngineClsid},
        {kEngineProgId, "", kClassName},
        {Key({kEngineProgId, "CLSID"}), "", kEngineClsid},
        {Key({kEngineProgId, "CurVer"}), "", kEngineProgIdVersioned},
        {clsidKey, "", kClassName},
        {clsidKey, "AppID", kEngineAppId},
        {Key({clsidKey, "ProgID"}), "", kEngineProgIdVersioned},
        {Key({clsidKey, "VersionIndependentProgID"}), "", kEngineProgId},
        {Key({clsidKey, "InprocServer32"}), "", modulePath},
        {Key({clsidKey, "InprocServer32"}), "ThreadingModel", "Apartment"},
        {Key({clsidKey, "TypeLib"}), "", kEngineTypeLib},
    };
    for (const auto& e : entries)
      if (RegStatus s = w.SetValue(RegRoot::HKCR, e.key, e.name, RegValue::Sz(e.value)); s != REG_OK)
        return s;
    return w.CreateKey(RegRoot::HKCR, Key({clsidKey, "Programmable"}));
  });
  return HResultFromWin32(status);
}

HRESULT UnregisterEngine(Registry& registry) {
  using namespace keys;
  RegStatus status = registry.Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    for (const std::string& key :
         {Key({"CLSID", kEngineClsid}), std::string(kEngineProgId), std::string(kEngineProgIdVersioned),
          Key({"AppID", "VRX.DLL"}), Key({"AppID", kEngineAppId})})
      if (RegStatus s = w.DeleteKey(RegRoot::HKCR, key); s != REG_OK && s != REG_NOT_FOUND) return s;
    return REG_OK;
  });
  return HResultFromWin32(status);
}

}  // namespace ratimo
