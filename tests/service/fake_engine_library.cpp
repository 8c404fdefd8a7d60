// A stand-in for the engine library for the bus tests: registers itself like the engine and
// hands out the scripted engine. FAKE_ENGINE_INIT_RESULT (hex) makes Init fail.
#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdlib>

#include "common/class_factory.h"
#include "common/registry_keys.h"
#include "tests/service/service_test_support.h"

namespace ratimo {
namespace {

// Each CreateInstance hands out a new FakeEngine. FAKE_ENGINE_INIT_RESULT is read as hex, so
// "80004005" becomes 0x80004005 as Init's result.
class FakeFactory final : public IRatmonClassFactory {
 public:
  HRESULT CreateInstance(IEventLoop&, IRatmon** object) override {
    auto* engine = new test::FakeEngine;
    if (const char* result = std::getenv("FAKE_ENGINE_INIT_RESULT"))
      engine->initResult = static_cast<HRESULT>(std::strtoul(result, nullptr, 16));
    *object = engine;
    return S_OK;
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

// dladdr on a function of this library finds the file it was loaded from, and realpath resolves
// any links. The result is empty when either fails.
std::string ModulePath() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info);
  char resolved[PATH_MAX];
  return info.dli_fname && realpath(info.dli_fname, resolved) ? resolved : "";
}

}  // namespace
}  // namespace ratimo

using namespace ratimo;

// One static class object serves every request. The CLSID is compared ignoring case; a null or
// other CLSID is refused.
extern "C" HRESULT DllGetClassObject(const char* clsid, IRatmonClassFactory** factory) {
  static FakeFactory classObject;
  if (!clsid || strcasecmp(clsid, keys::kEngineClsid) != 0) return CLASS_E_CLASSNOTAVAILABLE;
  *factory = &classObject;
  return S_OK;
}

// Answers S_FALSE, so the library is never reported as unloadable.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }

// Both values are written in one transaction. A failure on the first is returned without writing
// the second.
extern "C" HRESULT DllRegisterServer() {
  auto registry = Registry::OpenDefault();
  const std::string clsidKey = std::string("CLSID\\") + keys::kEngineClsid;
  return HResultFromWin32(registry->Transact(RegRoot::HKCR, [&](RegWriter& w) -> RegStatus {
    if (RegStatus s = w.SetValue(RegRoot::HKCR, std::string(keys::kEngineProgId) + "\\CLSID", "",
                                 RegValue::Sz(keys::kEngineClsid));
        s != REG_OK)
      return s;
    return w.SetValue(RegRoot::HKCR, clsidKey + "\\InprocServer32", "", RegValue::Sz(ModulePath()));
  }));
}

extern "C" HRESULT DllUnregisterServer() { return S_OK; }
