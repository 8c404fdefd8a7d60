// How a program creates the engine object from the library it loaded: the library exports
// these C entry points; DllGetClassObject hands out the class object for a class id.
#pragma once
#include "common/hresult.h"
#include "common/iratmon.h"

namespace ratimo {

class IEventLoop;

// The class object of the engine's one creatable class.
class IRatmonClassFactory {
 public:
  // The object runs its timers and reports on `loop`, which must outlive it. The caller owns
  // the object and deletes it (its final release).
  virtual HRESULT CreateInstance(IEventLoop& loop, IRatmon** object) = 0;
  // Keeps the library loaded while locked.
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IRatmonClassFactory() = default;
};

}  // namespace ratimo

extern "C" {
// `clsid` in braces; CLASS_E_CLASSNOTAVAILABLE for any other class.
ratimo::HRESULT DllGetClassObject(const char* clsid, ratimo::IRatmonClassFactory** factory);
// S_OK when no object lives and no lock is held, else S_FALSE.
ratimo::HRESULT DllCanUnloadNow();
ratimo::HRESULT DllRegisterServer();
ratimo::HRESULT DllUnregisterServer();
}
