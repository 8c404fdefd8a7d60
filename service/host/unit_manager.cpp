/*
 * Manages the unit file and runs systemctl through posix_spawnp, waiting for it to exit. With
 * useSystemctl_ false, every systemctl step reports success without running anything, so only the
 * unit file changes.
 */
#include "service/host/unit_manager.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "platform/paths.h"
#include "service/files/atomic_file.h"
#include "service/host/server_files.h"

extern char** environ;

namespace ratimo {

bool UnitManager::SystemdManagesRoot() {
  // True only for the real root "/" on a machine where /run/systemd/system exists.
  return SystemRoot() == "/" && std::filesystem::exists("/run/systemd/system");
}

bool UnitManager::Installed() const {
  std::error_code ec;
  return std::filesystem::exists(unitFile_, ec);
}

bool UnitManager::Install(const std::string& unitText) {
  return ReplaceFileAtomically(unitFile_, unitText) && Systemctl("daemon-reload", false);
}

bool UnitManager::Stop() { return Systemctl("stop", true); }

bool UnitManager::Delete() {
  std::error_code ec;
  // Removing a missing file leaves ec clear, so deleting an absent unit still reloads and can
  // succeed.
  std::filesystem::remove(unitFile_, ec);
  return !ec && Systemctl("daemon-reload", false);
}

bool UnitManager::Systemctl(const char* verb, bool withUnit) {
  if (!useSystemctl_) return true;
  std::vector<char*> argv{const_cast<char*>("systemctl"), const_cast<char*>(verb)};
  if (withUnit) argv.push_back(const_cast<char*>(kUnitName));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // The wait is retried when a signal interrupts it. Success needs a normal exit with status 0, so
  // a child killed by a signal counts as failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ratimo
