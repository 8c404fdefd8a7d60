/*
 * Runs one pppd PPPoE test dial. CreateEntry writes the account and single-attempt options into a
 * private file inside a fresh temporary folder, and chooses whether the plugin and interface go
 * into that file or come from one of our peer files. Dial spawns pppd on that file with its output
 * on a pipe, turns log lines into rising dial states, and turns the exit status into a dial error.
 * HangUp, called from another thread, meets Dial through the mutex, the pid and the hang-up flag.
 * CreateEntry must come before Dial, and the destructor removes whatever entry is left.
 */
#include "check/core/pppd_dialer.h"

#include "check/core/binding_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

// Passed to posix_spawn so that pppd inherits the caller's environment.
extern char** environ;

namespace ratimo::check {
namespace {

// An options-file word: quoted, with '"' and '\' escaped.
std::string Word(const std::string& text) {
  // Newlines and carriage returns are dropped rather than escaped, so a value cannot end its
  // option line and start another; for example a"b becomes "a\"b".
  std::string word = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') word += '\\';
    if (c != '\n' && c != '\r') word += c;
  }
  return word + "\"";
}

}  // namespace

// Each pppd exit code is grouped into the dial error whose advice fits it; 0 stays 0, meaning
// success.
int DialErrorForPppdExit(int status) {
  switch (status) {
    case 0: return 0;
    case 3: return EPERM;                                    // not root, pppd not setuid
    case 2:                                                  // options (the plugin, the interface)
    case 4:                                                  // no PPP in the kernel
    case 7: return dial_error::kPortNotAvailable;            // the device cannot be opened
    case 5: return dial_error::kUserDisconnected;            // hung up by a signal
    case 6: return dial_error::kPortAlreadyOpen;             // locked by another pppd
    case 8: return dial_error::kNoAnswer;                    // no access concentrator answered
    case 10:
    case 11: return dial_error::kLinkControlTerminated;      // LCP or the peer's authentication failed
    case 15:
    case 16: return dial_error::kRemoteDisconnected;         // the peer went silent or ended the session
    case 19:
    case 21: return dial_error::kAuthenticationFailure;      // our login was refused
    case 1:
    case 9:
    case 18: return dial_error::kDeviceFailure;              // fatal error, helper or init script failed
    case 12:
    case 13:
    case 14:
    case 17:
    case 20: return dial_error::kDisconnected;
  }
  // Any code no case names, such as 22, comes back as 0x10000 + 22 = 65558, so the raw status can
  // be recovered by subtracting 0x10000.
  return 0x10000 + status;
}

// Returns the state of the first table entry whose text occurs anywhere in the line, or -1 when
// none does. A line containing "authentication failed" only yields kAuthenticate, because the
// failure itself is reported through the exit status.
int DialStateForPppdLine(const std::string& line) {
  static const std::pair<std::string_view, int> kLines[] = {
      {"PPP session is ", dial_state::kDeviceConnected},
      {"Connect: ", dial_state::kAllDevicesConnected},
      {"sent [PAP AuthReq", dial_state::kAuthenticate},
      {"rcvd [CHAP Challenge", dial_state::kAuthenticate},
      {"authentication failed", dial_state::kAuthenticate},
      {"authentication succeeded", dial_state::kAuthenticated},
      {"local  IP address", dial_state::kConnected},
  };
  // Table order matters, because the first substring that matches decides the state.
  for (const auto& [text, state] : kLines)
    if (line.find(text) != std::string::npos) return state;
  return -1;
}

PppdDialer::PppdDialer(std::filesystem::path pppd, std::string plugin, std::filesystem::path tempRoot,
                       std::filesystem::path peers)
    : pppd_(std::move(pppd)), plugin_(std::move(plugin)), tempRoot_(std::move(tempRoot)), peers_(std::move(peers)) {
  // An unset or empty TMPDIR both fall back to /tmp.
  if (tempRoot_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    tempRoot_ = tmp && *tmp ? tmp : "/tmp";
  }
}

PppdDialer::~PppdDialer() { DeleteEntry(); }

int PppdDialer::CreateEntry(const DialEntry& entry) {
  // Any earlier entry is removed first, so calling CreateEntry twice does not leave the previous
  // folder behind.
  DeleteEntry();
  // mkdtemp rewrites the XXXXXX in place, which is why the string's own writable buffer is passed,
  // and it creates the folder readable only by its owner.
  std::string pattern = (tempRoot_ / "orvelcheck-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return errno;
  folder_ = pattern;
  entry_ = folder_ / entry.name;
  // O_EXCL and O_NOFOLLOW make the open fail rather than write through a file or symlink that
  // already exists; mode 0600 keeps the password private.
  const int fd = ::open(entry_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    DeleteEntry();
    return error;
  }
  // With no peer folder configured, no peer is looked for and the entry has to carry everything
  // itself.
  peer_ = peers_.empty() ? "" : OurPeerOn(peers_, entry.device.interface);
  // Read after the peer, these override its "persist" and "defaultroute": a test dial is one
  // attempt that leaves the routes alone.
  std::string text = "user " + Word(entry.user) + "\npassword " + Word(entry.password) +
                     "\nnodetach\nmaxfail 1\nnopersist\nnoipdefault\nnodefaultroute\nnoipv6\ndebug\n";
  // Without a peer, the plugin, the nic- interface, linkname and noauth are put in front of the
  // account lines; with a peer, these options come from the peer file.
  if (peer_.empty())
    text = "plugin " + plugin_ + "\nnic-" + entry.device.interface + "\nlinkname " + Word(entry.name) + "\nnoauth\n" + text;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // A short write counts as a failure, and one that leaves errno at zero is reported as ENOSPC.
  const int error = written ? 0 : (errno ? errno : ENOSPC);
  ::close(fd);
  // On failure the partly written entry and its folder are removed.
  if (error) DeleteEntry();
  return error;
}

int PppdDialer::Dial(const std::function<void(int state)>& state) {
  state(dial_state::kOpenPort);
  int pipeFds[2];
  // Both pipe ends are close-on-exec, so pppd only receives the copies duplicated onto descriptors
  // 1 and 2.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<std::string> words = {pppd_.string()};
  // "call PEER" comes before "file ENTRY", so the entry's options are read last and override the
  // peer's.
  if (!peer_.empty()) words.insert(words.end(), {"call", peer_});
  words.insert(words.end(), {"file", entry_.string()});
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay alive until posix_spawn returns.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    // The flag is checked under the same mutex HangUp takes. Either a hang-up asked for earlier
    // skips the spawn, or pid_ is set before HangUp can read it, so no hang-up is lost.
    error = hangUp_ ? dial_error::kUserDisconnected : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (error == 0) pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    std::lock_guard lock(mutex_);
    hangUp_ = false;
    // Any spawn failure is reported as kPortNotAvailable and its errno is dropped. The flag is
    // cleared so the next dial is not cancelled.
    return error == dial_error::kUserDisconnected ? error : dial_error::kPortNotAvailable;
  }
  state(dial_state::kPortOpened);
  state(dial_state::kConnectDevice);

  // pppd's log, line by line, until it ended (a script it started may keep the pipe open).
  int reached = dial_state::kConnectDevice;
  std::string pending;
  int status = 0;
  bool ended = false;
  // While pppd runs, poll waits up to 250 ms. Once pppd has been reaped, a zero timeout drains
  // what is buffered and stops at the first empty poll, so a child that holds the pipe open cannot
  // keep Dial waiting.
  for (bool open = true; open;) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (::poll(&readable, 1, ended ? 0 : 250) > 0) {
      char buffer[1024];
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      // A read of zero bytes (end of file) or an error ends the loop after this pass.
      if (n <= 0) open = false;
      pending.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (ended) {
      open = false;
    }
    // Only complete lines are handled; a partial tail waits in pending for its newline, and a
    // final line that never gets one is never handled.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      if (echo_) echo_(line);
      const int next = DialStateForPppdLine(line);
      pending.erase(0, end + 1);
      // Each state once, in order: pppd repeats some lines.
      if (next > reached) state(reached = next);
    }
    // Reaping with WNOHANG and then clearing pid_ under the mutex stops HangUp from signalling a
    // pid that has already been reaped.
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      std::lock_guard lock(mutex_);
      pid_ = 0;
    }
  }
  ::close(pipeFds[0]);
  // The pipe reached end of file before pppd was reaped, so this waits for pppd to exit and
  // retries only when interrupted.
  if (!ended) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    pid_ = 0;
  }
  {
    std::lock_guard lock(mutex_);
    // Cleared only after pppd has ended, so a hang-up sent during this dial does not cancel the
    // next one.
    hangUp_ = false;
  }
  // A pppd ended by a signal, rather than by exiting, has no exit code to map.
  if (WIFSIGNALED(status)) return dial_error::kDisconnected;
  return DialErrorForPppdExit(WEXITSTATUS(status));
}

void PppdDialer::HangUp() {
  std::lock_guard lock(mutex_);
  hangUp_ = true;
  // Sending SIGTERM lets pppd end on its own; Dial still reaps it and maps the result.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

void PppdDialer::DeleteEntry() {
  std::error_code error;
  // Errors go into the error_code and are ignored. The file is removed before its folder because
  // removing a non-empty folder fails.
  if (!entry_.empty()) std::filesystem::remove(entry_, error);
  if (!folder_.empty()) std::filesystem::remove(folder_, error);
  entry_.clear();
  folder_.clear();
  peer_.clear();
}

}  // namespace ratimo::check
