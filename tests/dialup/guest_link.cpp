/*
 * Watches a pppd link from outside the engine: counters and flags from sysfs, the interface from
 * pppd's pid file, and pppd itself started with posix_spawnp and reaped with waitpid. DialUntilUp
 * ties these together by starting pppd, then polling inside the caller's wait function until pppd
 * has exited or its interface is up.
 */
#include "tests/dialup/guest_link.h"

#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

extern char** environ;

namespace ratimo::dialup {
namespace {

std::optional<std::uint64_t> ReadNumber(const std::string& path, int base) {
  std::ifstream in(path);
  std::string text;
  // Only the first whitespace-separated token is read; a file that is gone (interface deleted)
  // gives nullopt.
  if (!(in >> text)) return std::nullopt;
  try {
    // Base 16 also accepts a "0x" prefix, so a flags file reading "0x1003" gives 4099, whose bit
    // 0x1 is IFF_UP.
    return std::stoull(text, nullptr, base);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<ByteCounters> ReadCounters(const std::string& ifname) {
  const std::string dir = "/sys/class/net/" + ifname + "/statistics/";
  const auto rx = ReadNumber(dir + "rx_bytes", 10);
  const auto tx = ReadNumber(dir + "tx_bytes", 10);
  if (!rx || !tx) return std::nullopt;
  return ByteCounters{*rx, *tx};
}

bool LinkIsUp(const std::string& ifname) {
  const auto flags = ReadNumber("/sys/class/net/" + ifname + "/flags", 16);
  return flags && (*flags & IFF_UP) != 0;
}

std::string PppdInterface(const std::string& linkname) {
  std::ifstream in("/run/ppp-" + linkname + ".pid");
  std::string pid, ifname;
  // The pid file holds the pid on its first line and the interface on its second; a missing file
  // or a missing second line gives "".
  if (!std::getline(in, pid) || !std::getline(in, ifname)) return {};
  return ifname;
}

pid_t Spawn(const std::vector<std::string>& argv) {
  // posix_spawnp needs writable char pointers, so they point into a local copy, and the list ends
  // with nullptr.
  std::vector<std::string> copy = argv;
  std::vector<char*> pointers;
  for (auto& arg : copy) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  // The child inherits this process's environment.
  if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  return pid;
}

pid_t StartPppd(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"pppd"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv);
}

std::optional<int> EndedChild(pid_t pid) {
  int status = 0;
  // WNOHANG returns 0 while the child still runs. Once reaped, a second call fails as well, so
  // callers must keep the first status they get.
  if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  // For example, a child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

PppDial DialUntilUp(const std::string& user, const std::string& linkname,
                 const std::vector<std::string>& more, const WaitFor& wait,
                 std::chrono::milliseconds limit) {
  // nodetach stops pppd from forking away, so the pid spawned here stays the one that waitpid
  // reaps.
  std::vector<std::string> args{"call", "rig", "user", user, "linkname", linkname, "nodetach"};
  args.insert(args.end(), more.begin(), more.end());
  PppDial dial;
  dial.pppd = StartPppd(args);
  if (dial.pppd < 0) return dial;
  // The wait's own result is ignored; callers judge the outcome from the returned PppDial, for
  // example with Up().
  wait(
      [&] {
        dial.status = EndedChild(dial.pppd);
        dial.ifname = PppdInterface(linkname);
        // The interface is read again on each poll, because "" is returned until pppd has written
        // its pid file.
        return dial.status || (!dial.ifname.empty() && LinkIsUp(dial.ifname));
      },
      limit);
  return dial;
}

}  // namespace ratimo::dialup
