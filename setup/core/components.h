// Registering the suite's components: the engine library through its entry points, the service
// through its own switches. Failures are shown and the run goes on; they are returned so that
// the caller can mark a restart as needed.
#pragma once
#include <filesystem>

#include "setup/core/dialogs.h"

namespace ratimo::setup {

// Loads the library, calls DllRegisterServer (or DllUnregisterServer) and unloads it. A library
// without the entry point counts as success.
bool RegisterLibrary(const std::filesystem::path& library, bool registering, Dialogs& dialogs);

// Starts the service program with "-service", "-regserver" or "-unregserver" and waits for it.
bool RunServiceRegistration(const std::filesystem::path& program, const char* registrationSwitch, Dialogs& dialogs);

}  // namespace ratimo::setup
