/*
 * Resolves a ProgID through the registry to a shared library and loads it with dlopen, holding the
 * handle until the InProcServer is destroyed. Load walks HKCR from the ProgID to its CLSID and
 * then to the library path. It refuses a library that anyone but root could change, and only then
 * opens it. Each failure leaves an HRESULT in hr and a German message in error. Entry points are
 * then looked up by name through Symbol.
 */
#include "platform/inproc/inproc_server.h"

#include <dlfcn.h>

#include "platform/inproc/root_only_file.h"

namespace ratimo {
namespace {

std::optional<std::string> DefaultString(Registry& registry, const std::string& key) {
  // An empty value name reads the key's default value. The result is nullopt when there is no such
  // value or AsString yields none.
  auto value = registry.GetValue(RegRoot::HKCR, key, "");
  return value ? value->AsString() : std::nullopt;
}

}  // namespace

std::unique_ptr<InProcServer> InProcServer::Load(Registry& registry, const std::string& progId,
                                                 HRESULT& hr, std::string& error) {
  // This is set first so that both not-registered returns below carry this code without setting
  // it.
  hr = REGDB_E_CLASSNOTREG;
  auto clsid = DefaultString(registry, progId + "\\CLSID");
  if (!clsid) {
    // Only one CurVer hop is followed: the current version's ProgID must name its CLSID directly.
    if (auto current = DefaultString(registry, progId + "\\CurVer"))
      clsid = DefaultString(registry, *current + "\\CLSID");
  }
  if (!clsid) {
    error = "Die Komponente " + progId + " ist nicht registriert.";
    return nullptr;
  }
  auto path = DefaultString(registry, "CLSID\\" + *clsid + "\\InprocServer32");
  // An empty path counts as no library registered.
  if (!path || path->empty()) {
    error = "Für die Klasse " + *clsid + " ist keine Bibliothek eingetragen.";
    return nullptr;
  }
  // The library runs inside root's processes: one that others could replace is not loaded.
  if (std::string why; !WritableByRootAlone(*path, why)) {
    hr = E_ACCESSDENIED;
    error = "Die Bibliothek " + *path + " wird nicht geladen: " + why;
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at a later
  // call. RTLD_LOCAL keeps the library's symbols from serving later loads.
  void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    hr = HRESULT_FILE_NOT_FOUND;
    const char* why = dlerror();
    // dlerror can yield null, hence the empty fallback reason.
    error = "Die Bibliothek " + *path + " konnte nicht geladen werden: " + (why ? why : "");
    return nullptr;
  }
  hr = S_OK;
  return std::unique_ptr<InProcServer>(new InProcServer(handle, *clsid, *path));
}

// handle_ is never null here: only Load constructs an InProcServer, and it returns early when
// dlopen fails.
InProcServer::~InProcServer() { dlclose(handle_); }

// Null when the library exports no such name.
void* InProcServer::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace ratimo
