#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ratimo {
namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string UserName() {
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string(geteuid());
}

std::filesystem::path HomeDir() {
  if (const char* home = Env("HOME")) return home;
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_dir;
  return "/";
}

}  // namespace

std::filesystem::path SystemRoot() {
  const char* root = Env("RATIMO_ROOT");
  return root ? std::filesystem::path(root) : std::filesystem::path("/");
}

std::filesystem::path MachineStateDir() { return SystemRoot() / "var/lib/ratimo"; }

std::filesystem::path RuntimeDir() { return SystemRoot() / "run/ratimo"; }

std::filesystem::path UserConfigDir() {
  if (Env("RATIMO_ROOT")) return SystemRoot() / "home" / UserName() / ".config/ratimo";
  if (const char* xdg = Env("XDG_CONFIG_HOME")) return std::filesystem::path(xdg) / "ratimo";
  return HomeDir() / ".config/ratimo";
}

}  // namespace ratimo
