/*
 * Builds the program's folders from environment variables. An empty variable counts as unset.
 * RATIMO_ROOT moves machine-wide and per-user folders below one root; otherwise per-user folders
 * follow the XDG variable, then HOME, then the password entry.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ratimo {
namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  // With HOME set but empty, HomeDir falls through to the password entry.
  return value && *value ? value : nullptr;
}

std::string UserName() {
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  // Without a password entry, the numeric uid names the folder, such as "1000" under <root>/home.
  return std::to_string(geteuid());
}

std::filesystem::path HomeDir() {
  if (const char* home = Env("HOME")) return home;
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_dir;
  // Last resort when neither HOME nor a password entry gives a folder.
  return "/";
}

// Our folder in the user's XDG folder of one kind.
std::filesystem::path UserDir(const char* xdgVariable, const char* belowHome) {
  // Under RATIMO_ROOT, the XDG variables and HOME are ignored.
  if (Env("RATIMO_ROOT")) return SystemRoot() / "home" / UserName() / belowHome / "ratimo";
  if (const char* xdg = Env(xdgVariable)) return std::filesystem::path(xdg) / "ratimo";
  return HomeDir() / belowHome / "ratimo";
}

}  // namespace

std::filesystem::path SystemRoot() {
  const char* root = Env("RATIMO_ROOT");
  return root ? std::filesystem::path(root) : std::filesystem::path("/");
}

std::filesystem::path MachineStateDir() { return SystemRoot() / "var/lib/ratimo"; }

std::filesystem::path RuntimeDir() { return SystemRoot() / "run/ratimo"; }

std::filesystem::path UserConfigDir() { return UserDir("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path UserDataDir() { return UserDir("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path UserCacheDir() { return UserDir("XDG_CACHE_HOME", ".cache"); }

}  // namespace ratimo
