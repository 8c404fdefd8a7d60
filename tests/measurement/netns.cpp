/*
 * Test helpers that drive the ip tool through a shell. Namespaces builds a per-instance prefix
 * from the process id and a process-wide serial, and creates each namespace under that prefix. It
 * records every namespace it created, and on destruction kills the processes inside them and
 * deletes them in reverse order. Its constructor first deletes prefixed namespaces whose owning
 * process is gone. InNamespace moves the calling thread into one of them with setns, and back
 * again when it ends.
 */
#include "tests/measurement/netns.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ratimo::test {
namespace {

constexpr const char* kStem = "meas";

// Namespaces of earlier runs whose process is gone.
void RemoveStale() {
  // Each listed line starts with the name, which may be followed by a space and more. strtol reads
  // the pid up to the 'x', so meas1234x2-a gives 1234. kill with signal 0 only probes: when it
  // succeeds the owner is alive and its namespaces stay.
  std::istringstream list(ShellOutput("ip netns list 2>/dev/null"));
  const std::string stem = kStem;
  std::string line;
  while (std::getline(list, line)) {
    const std::string name = line.substr(0, line.find(' '));
    // meas<pid>x<serial>-<name>
    if (!name.starts_with(stem) || name.find('x') == std::string::npos) continue;
    const long pid = std::strtol(name.c_str() + stem.size(), nullptr, 10);
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0) continue;
    Shell("for p in $(ip netns pids " + name + "); do kill -9 $p; done; ip netns del " + name);
  }
}

}  // namespace

// Returns -1 when the command did not exit normally.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns empty when popen fails; otherwise reads 4096-byte chunks until fread returns 0.
std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    pclose(pipe);
  }
  return output;
}

// The serial is shared by every instance in the process, so two instances in pid 1234 get
// meas1234x1- and meas1234x2-.
Namespaces::Namespaces() {
  static std::atomic<int> serial{0};
  RemoveStale();
  prefix_ = std::string(kStem) + std::to_string(getpid()) + "x" + std::to_string(++serial) + "-";
}

Namespaces::~Namespaces() {
  for (auto it = created_.rbegin(); it != created_.rend(); ++it)
    Shell("for p in $(ip netns pids " + *it + " 2>/dev/null); do kill -9 $p; done; ip netns del " +
          *it + " 2>/dev/null");
}

// Only namespaces that ip actually created are recorded for removal. On failure the empty string
// comes back and no setup runs.
std::string Namespaces::Add(const std::string& name) {
  const std::string real = Real(name);
  if (Shell("ip netns add " + real) != 0) return {};
  created_.push_back(real);
  Run(name, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
  Run(name, "ip link set lo up");
  return real;
}

bool Namespaces::Run(const std::string& name, const std::string& command) const {
  return Shell("ip netns exec " + Real(name) + " sh -c '" + command + "'") == 0;
}

std::string Namespaces::Output(const std::string& name, const std::string& command) const {
  return ShellOutput("ip netns exec " + Real(name) + " sh -c '" + command + "'");
}

bool Namespaces::Veth(const std::string& nsA, const std::string& ifA, const std::string& nsB,
                      const std::string& ifB) const {
  return Shell("ip link add " + ifA + " netns " + Real(nsA) + " type veth peer name " + ifB +
               " netns " + Real(nsB)) == 0;
}

// Finds the first occurrence of each key in the JSON text and reads the digits after it, so
// "rx":{"bytes":1500 gives 1500. A missing key or empty output gives 0.
Namespaces::Counters Namespaces::LinkCounters(const std::string& name,
                                              const std::string& link) const {
  const std::string json = Output(name, "ip -s -j link show dev " + link);
  const auto bytesAfter = [&json](const std::string& key) -> std::uint64_t {
    const auto at = json.find(key);
    return at == std::string::npos ? 0 : std::strtoull(json.c_str() + at + key.size(), nullptr, 10);
  };
  return {bytesAfter("\"rx\":{\"bytes\":"), bytesAfter("\"tx\":{\"bytes\":")};
}

// Keeps a descriptor to the thread's own namespace for the way back. Entered is true only when
// both opens and setns succeed. The target descriptor is closed at once, since setns no longer
// needs it.
InNamespace::InNamespace(const std::string& realName) {
  original_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/run/netns/" + realName).c_str(), O_RDONLY | O_CLOEXEC);
  entered_ = original_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) close(target);
}

// Switches back only after a successful entry.
InNamespace::~InNamespace() {
  if (entered_) setns(original_, CLONE_NEWNET);
  if (original_ >= 0) close(original_);
}

}  // namespace ratimo::test
