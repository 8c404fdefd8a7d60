// The guest's view of a pppd link, read the way an administrator would, independent of the
// engine: pppd's pid file, the kernel's interface flags and counters in sysfs.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ratimo::dialup {

struct ByteCounters {
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;
};

// The interface's byte counters, or nullopt when it is not there.
std::optional<ByteCounters> ReadCounters(const std::string& ifname);
// IFF_UP is set on the interface.
bool LinkIsUp(const std::string& ifname);
// The interface pppd wrote into /run/ppp-<linkname>.pid, "" before it did.
std::string PppdInterface(const std::string& linkname);

// Starts `argv` (the program found in PATH) as a child of this process; -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& argv);
// Starts `pppd args...` as a child of this process.
pid_t StartPppd(const std::vector<std::string>& args);
// The child's exit status once it has ended (128 + signal when killed), else nullopt.
std::optional<int> EndedChild(pid_t pid);

// A dial: pppd, its exit status once it ended, the interface its link got.
struct PppDial {
  pid_t pppd = -1;
  std::optional<int> status;
  std::string ifname;
  // pppd runs and its link is up.
  bool Up() const { return pppd >= 0 && !status && !ifname.empty() && LinkIsUp(ifname); }
};
// Runs the caller's loop until `done` holds (true) or `limit` has passed (false).
using WaitFor = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds limit)>;
// `pppd call rig user USER linkname LINKNAME nodetach [more...]`, waited for until its link is up
// or pppd has ended (at most `limit`); a pppd still dialling then is left running.
PppDial DialUntilUp(const std::string& user, const std::string& linkname,
                 const std::vector<std::string>& more, const WaitFor& wait,
                 std::chrono::milliseconds limit);

}  // namespace ratimo::dialup
