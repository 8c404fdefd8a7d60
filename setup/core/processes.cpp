/*
 * Starts programs with posix_spawnp, searching PATH and passing the current environment.
 * RunAndWait can collect standard output through a pipe before waiting. StartDetached starts a new
 * session and returns at once.
 */
#include "setup/core/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace ratimo::setup {
namespace {

std::vector<char*> Pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  // The pointers stay valid only while argv lives, and the trailing null ends the list for exec.
  for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunAndWait(const std::vector<std::string>& argv, bool captureOutput) {
  ProcessResult result;
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureOutput) {
    // O_CLOEXEC keeps both pipe ends out of the child except the copy dup2 makes on standard
    // output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  }
  auto args = Pointers(argv);
  pid_t pid = 0;
  result.started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) {
    // The parent closes its write end, or read would never see end of file after the child exits.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // Reads to end of file, retrying on EINTR, before waiting, so a child that fills the pipe is
    // drained rather than left stuck.
    while (result.started && ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
      if (got > 0) result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
  }
  if (result.started) result.status = WaitFor(pid);
  return result;
}

bool StartDetached(const std::vector<std::string>& argv) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  auto args = Pointers(argv);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  return started;
}

std::string CommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& arg : argv) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace ratimo::setup
