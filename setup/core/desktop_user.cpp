/*
 * Starts a program on the user's graphical session when a display is set. A non-root caller starts
 * it directly. As root, the program runs as the real user taken from SUDO_UID or PKEXEC_UID,
 * through setpriv with HOME and USER from that user's password entry.
 */
#include "setup/core/desktop_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "setup/core/processes.h"

namespace ratimo::setup {
namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

void StartForDesktopUser(const std::filesystem::path& program) {
  if (!Env("DISPLAY") && !Env("WAYLAND_DISPLAY")) return;
  if (geteuid() != 0) {
    StartDetached({program.string()});
    return;
  }
  // SUDO_UID is preferred over PKEXEC_UID; a non-numeric value parses to uid 0 and is then skipped
  // as root.
  const char* uid = Env("SUDO_UID") ? Env("SUDO_UID") : Env("PKEXEC_UID");
  const passwd* user = uid ? getpwuid(static_cast<uid_t>(std::strtoul(uid, nullptr, 10))) : nullptr;
  if (!user || user->pw_uid == 0) return;
  StartDetached({"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                 "--init-groups", "env", std::string("HOME=") + user->pw_dir, std::string("USER=") + user->pw_name,
                 program.string()});
}

}  // namespace ratimo::setup
