// Short-lived network namespaces for tests: unique names per run, every process in them and
// the namespaces themselves removed again, also those that a crashed earlier run left behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ratimo::test {

// Runs a shell command; its exit status.
int Shell(const std::string& command);
// Runs a shell command; what it printed on stdout.
std::string ShellOutput(const std::string& command);

class Namespaces {
 public:
  Namespaces();
  ~Namespaces();
  Namespaces(const Namespaces&) = delete;
  Namespaces& operator=(const Namespaces&) = delete;

  // Creates a namespace known to the test as `name`, with lo up and IPv6 off (so that only
  // the test's own traffic moves the counters).
  std::string Add(const std::string& name);
  // The real name of the namespace the test calls `name`.
  std::string Real(const std::string& name) const { return prefix_ + name; }
  // Runs `command` inside namespace `name`; true when it exited 0.
  bool Run(const std::string& name, const std::string& command) const;
  std::string Output(const std::string& name, const std::string& command) const;
  // A veth pair: `ifA` in `nsA`, `ifB` in `nsB`.
  bool Veth(const std::string& nsA, const std::string& ifA, const std::string& nsB,
            const std::string& ifB) const;

  // Kernel byte counters of `link` in `name` (from `ip -s -j link`).
  struct Counters {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
  };
  Counters LinkCounters(const std::string& name, const std::string& link) const;

 private:
  std::string prefix_;
  std::vector<std::string> created_;
};

// The calling thread works in the namespace for as long as the guard lives.
class InNamespace {
 public:
  explicit InNamespace(const std::string& realName);
  ~InNamespace();
  InNamespace(const InNamespace&) = delete;
  InNamespace& operator=(const InNamespace&) = delete;
  bool Entered() const { return entered_; }

 private:
  int original_ = -1;
  bool entered_ = false;
};

}  // namespace ratimo::test
