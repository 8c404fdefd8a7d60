/*
 * Ends running instances of given program files by scanning /proc for processes whose executable
 * link matches. They get SIGTERM, are polled every 50 ms for up to five seconds, and any that
 * remain get SIGKILL.
 */
#include "setup/core/running_programs.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace ratimo::setup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 5000ms;
constexpr auto kPoll = 50ms;

// The processes whose program file is one of `programs` (also one replaced since it started).
std::vector<pid_t> Running(const std::vector<fs::path>& programs) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only numeric entries are processes; an exe link that cannot be read is skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string exe = fs::read_symlink(entry.path() / "exe", ec).string();
    if (ec) continue;
    // The kernel appends " (deleted)" once the file was replaced, so it is cut off to match the
    // path still.
    if (const std::string deleted = " (deleted)"; exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
    if (std::find(programs.begin(), programs.end(), fs::path(exe)) != programs.end()) found.push_back(std::stoi(name));
  }
  return found;
}

}  // namespace

void CloseRunningPrograms(const std::vector<fs::path>& programs) {
  const auto running = Running(programs);
  if (running.empty()) return;
  for (pid_t pid : running) ::kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!Running(programs).empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kPoll);
  for (pid_t pid : Running(programs)) ::kill(pid, SIGKILL);
}

}  // namespace ratimo::setup
