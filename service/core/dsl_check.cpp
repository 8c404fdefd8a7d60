#include "service/core/dsl_check.h"

#include <dlfcn.h>

namespace ratimo {

HRESULT CheckDsl(const char* library) {
  void* probe = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!probe) return HRESULT_FILE_NOT_FOUND;
  const bool complete =
      dlsym(probe, "DSLCheckInit") && dlsym(probe, "DSLCheckDeInit") && dlsym(probe, "DSLCheckTest");
  dlclose(probe);
  // The table of candidate adapters is not built yet: no adapter is tested.
  return complete ? S_FALSE : HRESULT_FILE_NOT_FOUND;
}

}  // namespace ratimo
