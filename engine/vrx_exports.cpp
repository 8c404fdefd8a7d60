// The library's entry points: class object, unload check, registration.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <atomic>

#include "common/class_factory.h"
#include "common/registry_keys.h"
#include "engine/machine_host.h"
#include "engine/ratmon.h"
#include "engine/registration.h"

namespace ratimo {
namespace {

// The net count of LockServer calls, up one for each lock and down one for each unlock;
// DllCanUnloadNow answers S_FALSE while it is not zero.
std::atomic<int> serverLocks{0};

class RatmonClassFactory final : public IRatmonClassFactory {
 public:
  HRESULT CreateInstance(IEventLoop& loop, IRatmon** object) override {
    // The out pointer is set to null before the allocation, so a caller sees null on every failing
    // return.
    if (!object) return E_POINTER;
    *object = nullptr;
    try {
      *object = new CRatmon(MakeMachineHost(loop));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT LockServer(bool lock) override {
    serverLocks += lock ? 1 : -1;
    return S_OK;
  }
};

// The full path of this library, as the class entry names it.
std::string ModulePath() {
  Dl_info info{};
  // dladdr on a function of this library names the file the library was loaded from; an empty
  // result makes DllRegisterServer return E_FAIL.
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // realpath gives an absolute path with links resolved; when it fails, the name the loader used
  // is kept as it was given.
  return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

}  // namespace
}  // namespace ratimo

using namespace ratimo;

extern "C" HRESULT DllGetClassObject(const char* clsid, IRatmonClassFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  // The class id is compared without regard to case; any other id gets CLASS_E_CLASSNOTAVAILABLE.
  if (!clsid || strcasecmp(clsid, keys::kEngineClsid) != 0) return CLASS_E_CLASSNOTAVAILABLE;
  // One function-static factory serves every caller and is never deleted, so handing out its
  // address needs no reference counting.
  static RatmonClassFactory classObject;
  *factory = &classObject;
  return S_OK;
}

extern "C" HRESULT DllCanUnloadNow() {
  // Unloading is allowed only when no engine objects are alive and no server locks are held.
  return LiveEngineObjects() == 0 && serverLocks.load() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
  auto registry = Registry::OpenDefault();
  const std::string path = ModulePath();
  if (path.empty()) return E_FAIL;
  return RegisterEngine(*registry, path);
}

extern "C" HRESULT DllUnregisterServer() {
  auto registry = Registry::OpenDefault();
  return UnregisterEngine(*registry);
}
