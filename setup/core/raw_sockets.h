// The probe tools open raw sockets as a normal user: the capability CAP_NET_RAW on the program
// file. The loader ignores $ORIGIN in the library path of a program with file capabilities, so
// such a program first gets the installed library folder as an absolute path.
#pragma once
#include <filesystem>

#include "setup/core/dialogs.h"

namespace ratimo::setup {

bool GrantRawSockets(const std::filesystem::path& program, const std::filesystem::path& libraryFolder,
                     Dialogs& dialogs);

}  // namespace ratimo::setup
