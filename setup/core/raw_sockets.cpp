/*
 * Gives a program CAP_NET_RAW with setcap after setting its library path to the absolute library
 * folder with patchelf, and warns when either step fails.
 */
#include "setup/core/raw_sockets.h"

#include "setup/core/processes.h"
#include "setup/core/texts.h"

namespace ratimo::setup {

bool GrantRawSockets(const std::filesystem::path& program, const std::filesystem::path& libraryFolder,
                     Dialogs& dialogs) {
  const ProcessResult current = RunAndWait({"patchelf", "--print-rpath", program.string()}, true);
  // patchelf prints the path with a newline; a matching path is left alone so the file is not
  // rewritten.
  const bool pathRight = current.status == 0 && current.output == libraryFolder.string() + "\n";
  // A changed file loses its capability, so the path comes first.
  const bool ok = (pathRight || RunAndWait({"patchelf", "--set-rpath", libraryFolder.string(), program.string()}).status == 0) &&
                  RunAndWait({"setcap", "cap_net_raw+ep", program.string()}).status == 0;
  if (!ok) dialogs.Warning(Format(kTextCapabilityFailed, program.c_str()));
  return ok;
}

}  // namespace ratimo::setup
