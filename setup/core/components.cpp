/*
 * Both helpers show their failures through the dialogs and return false. Success, or a library
 * without the entry point, returns true. The library is loaded with RTLD_NOW, so unresolved
 * symbols fail at load time. The Library guard closes the handle on every return path.
 */
#include "setup/core/components.h"

#include <dlfcn.h>

#include <string_view>

#include "common/hresult.h"
#include "setup/core/processes.h"
#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

constexpr unsigned kErrorModNotFound = 0x7E;

struct Library {
  void* handle;
  ~Library() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

bool RegisterLibrary(const std::filesystem::path& library, bool registering, Dialogs& dialogs) {
  const Library loaded{dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!loaded.handle) {
    const char* why = dlerror();
    // dlerror's text, when there is one, is added on its own line.
    dialogs.Warning(Format(kTextLoadFailed, library.c_str(), kErrorModNotFound) + (why ? std::string("\n") + why : ""));
    return false;
  }
  using EntryPoint = HRESULT (*)();
  auto entry = reinterpret_cast<EntryPoint>(dlsym(loaded.handle, registering ? "DllRegisterServer" : "DllUnregisterServer"));
  if (!entry) return true;
  const HRESULT hr = entry();
  // Failed judges the HRESULT; the raw value is shown as an unsigned number.
  if (!Failed(hr)) return true;
  dialogs.Warning(Format(registering ? kTextRegisterFailed : kTextUnregisterFailed, library.c_str(),
                         static_cast<unsigned>(hr)));
  return false;
}

bool RunServiceRegistration(const std::filesystem::path& program, const char* registrationSwitch, Dialogs& dialogs) {
  const std::vector<std::string> command{program.string(), registrationSwitch};
  const ProcessResult run = RunAndWait(command);
  // A program that could not be started gets its own message, separate from a nonzero exit status.
  if (!run.started) {
    dialogs.Warning(Format(kTextRunFailed, CommandText(command).c_str()));
    return false;
  }
  if (run.status == 0) return true;
  // The message follows the switch: only -unregserver reports a failed unregistration, while
  // -service and -regserver report a failed registration.
  const bool unregistering = std::string_view(registrationSwitch) == "-unregserver";
  dialogs.Warning(Format(unregistering ? kTextUnregisterFailed : kTextRegisterFailed, CommandText(command).c_str(),
                         static_cast<unsigned>(run.status)));
  return false;
}

}  // namespace ratimo::setup
