/*
 * Starts a program with its standard input and output on pipes, sends it lines, reads its output
 * until a line holds a given text, and kills and reaps it when the object goes. Output read but
 * not yet ended by a newline stays in buffer_ for the next WaitForLine, while complete lines that
 * do not match are dropped. The free functions watch a pid through /proc until it is gone or a
 * zombie, and send signals to it.
 */
#include "tests/service/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawnp so the child inherits the test's environment.
extern char** environ;

namespace ratimo::test {
namespace {

// Long enough that only a hung peer reaches it.
constexpr int kHangGuardMs = 60000;

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int in[2], out[2];
  // Both pipes are close-on-exec, so at exec the child keeps only the copies made on 0 and 1.
  // Without this it would also hold the write end of its own input, and CloseInput could never
  // give it end of file.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers. The strings in argv outlive the call.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so a read on out_ gets end of file once the child's copy
  // closes.
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
  Kill();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write to child");
}

// Keeps taking complete lines from buffer_ and returns the first that holds text. For example,
// buffer "a\nready x\npar" with text "ready" returns "ready x" and leaves "par". It returns empty
// on timeout, poll failure, end of file or read error.
std::string ChildProcess::WaitForLine(const std::string& text, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (line.find(text) != std::string::npos) return line;
    }
    // The remaining time is worked out again on every round, so the whole wait stays within
    // `within`.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return {};
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

// waitpid reaps the killed child so it does not stay a zombie. Setting pid_ to -1 makes a second
// call, such as the destructor's, do nothing.
void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool ProcessGone(pid_t pid) {
  // 0 and negative numbers name groups or every process: never a process a test checked.
  if (pid <= 0) throw std::invalid_argument("no process " + std::to_string(pid));
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip, state;
  // An unreadable stat file means the process is gone. The first word read is the pid, so rest
  // begins with " (name) S ...".
  if (!(stat >> skip)) return true;
  // The name in parentheses may hold blanks: the state follows the last ')'.
  std::string rest((std::istreambuf_iterator<char>(stat)), {});
  const auto close = rest.rfind(')');
  // In "123 (a b) Z 1" the ')' is followed by a blank, and the state is the character two past it.
  return close != std::string::npos && rest.size() > close + 2 && rest[close + 2] == 'Z';
}

bool WaitUntilGone(pid_t pid) { return !StaysFor(pid, std::chrono::milliseconds(kHangGuardMs)); }

bool StaysFor(pid_t pid, std::chrono::milliseconds span) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + span;
  // A do-while, so even a zero span checks once. The last check after the deadline decides.
  do {
    if (ProcessGone(pid)) return false;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return !ProcessGone(pid);
}

void Signal(pid_t pid, int signal) {
  if (pid <= 0) throw std::invalid_argument("no process " + std::to_string(pid));
  kill(pid, signal);
}

}  // namespace ratimo::test
