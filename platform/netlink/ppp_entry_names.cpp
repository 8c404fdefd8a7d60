/*
 * Finds the dial-up entry name of a PPP interface from pppd's ppp-NAME.pid files. The pid folders
 * are searched in order, and the first file from a live pppd whose interface line matches supplies
 * the name.
 */
#include "platform/netlink/ppp_entry_names.h"

#include <signal.h>

#include <cerrno>
#include <fstream>

#include "platform/paths.h"

namespace ratimo {
namespace {

constexpr std::string_view kPrefix = "ppp-";
constexpr std::string_view kSuffix = ".pid";

bool ProcessAlive(long pid) {
  // kill with a pid of 0 or less would address process groups, so such pids are refused.
  if (pid <= 0) return false;
  // Signal 0 only probes. EPERM means the process exists but belongs to another user.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The name when `file` is a live pppd's link pid file for `ifName`.
std::string LinkNameFrom(const std::filesystem::path& file, const std::string& ifName) {
  const std::string base = file.filename().string();
  // The name must have at least one character, so "ppp-.pid" is rejected.
  if (base.size() <= kPrefix.size() + kSuffix.size() || !base.starts_with(kPrefix) ||
      !base.ends_with(kSuffix))
    return {};
  std::ifstream in(file);
  std::string pidLine, ifLine;
  // Line one holds the pid and line two the interface name, which must match exactly. A file
  // without a second line is skipped.
  if (!std::getline(in, pidLine) || !std::getline(in, ifLine) || ifLine != ifName) return {};
  char* end = nullptr;
  const long pid = std::strtol(pidLine.c_str(), &end, 10);
  // strtol must consume at least one digit; any text after the number is ignored.
  if (end == pidLine.c_str() || !ProcessAlive(pid)) return {};  // a stale file of a dead pppd
  // For example, "ppp-dsl.pid" yields "dsl".
  return base.substr(kPrefix.size(), base.size() - kPrefix.size() - kSuffix.size());
}

}  // namespace

std::vector<std::filesystem::path> DefaultPppPidDirs() {
  std::vector<std::filesystem::path> dirs;
  // Folders below the system root come first, so their files win over the host's.
  if (SystemRoot() != "/") {
    dirs.push_back(SystemRoot() / "run");
    dirs.push_back(SystemRoot() / "var/run");
  }
  dirs.emplace_back("/run");
  dirs.emplace_back("/var/run");
  return dirs;
}

std::string PppLinkName(const std::vector<std::filesystem::path>& pidDirs,
                        const std::string& ifName) {
  if (ifName.empty()) return {};
  for (const auto& dir : pidDirs) {
    std::error_code error;
    // A folder that cannot be opened or read on ends only its own loop; the next folder is still
    // searched.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      // The first match wins; within one folder, the directory iteration order decides.
      if (std::string name = LinkNameFrom(it->path(), ifName); !name.empty()) return name;
    }
  }
  return {};
}

}  // namespace ratimo
