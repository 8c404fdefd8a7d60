// A network namespace for one test: made with ip(8), entered by the calling thread, left and
// deleted on destruction, even when the test fails.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ratimo::test {

inline int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class NetnsScope {
 public:
  explicit NetnsScope(const std::string& stem) : name_(stem + "-" + std::to_string(::getpid())) {
    Shell("ip netns del " + name_);
    ok_ = Shell("ip netns add " + name_) == 0;
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    ok_ = ok_ && home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
    ok_ = ok_ && Run("ip link set lo up") == 0;
  }
  ~NetnsScope() {
    if (home_ >= 0) {
      ::setns(home_, CLONE_NEWNET);
      ::close(home_);
    }
    Shell("ip netns del " + name_);
  }
  NetnsScope(const NetnsScope&) = delete;
  NetnsScope& operator=(const NetnsScope&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  // Runs a command inside the namespace.
  int Run(const std::string& command) const { return Shell("ip netns exec " + name_ + " " + command); }
  // Waits until the kernel has turned the link on (operational state and transmit queue), which
  // it does up to a second after the link was set up; frames sent before are dropped. False
  // when that never happens (a hang guard, not a timing check).
  bool WaitUntilUp(const std::string& link) const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (Shell("ip -o link show dev " + link + " | grep -q ' state UP '") == 0) return true;
      ::usleep(50'000);
    }
    return false;
  }

 private:
  std::string name_;
  int home_ = -1;
  bool ok_ = false;
};

}  // namespace ratimo::test
