// A program the test talks to while it runs: lines to its standard input, lines from its
// standard output. It is killed when the object goes.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ratimo::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void WriteLine(const std::string& line);
  // The next output line containing `text` (earlier lines are skipped); empty at end of output
  // or when none came within `within` (by default a hang guard, not a timing check).
  std::string WaitForLine(const std::string& text, std::chrono::milliseconds within = std::chrono::minutes(1));
  // Closes standard input: the child ends by itself.
  void CloseInput();
  // Ends it without a word, as a crashing client would.
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Whether the process is gone (or a zombie). Each of these throws for a pid that names no
// single process (0 or negative).
bool ProcessGone(pid_t pid);
// Waits until the process is gone; false when it is still there after a long while.
bool WaitUntilGone(pid_t pid);
// Watches the process for `span`: false as soon as it is gone.
bool StaysFor(pid_t pid, std::chrono::milliseconds span);
// kill(2) for one checked process.
void Signal(pid_t pid, int signal);

}  // namespace ratimo::test
