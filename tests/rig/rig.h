// The real-peer test rig for C++ tests: namespaces and links, concentrators, the PPP guest,
// DNS/HTTP peers, a private bus and a desktop. Each call runs one command of the shell API
// (tests/rig/rig); options are passed through as the shell functions take them, see
// tests/rig/README.md. Everything a Rig starts ends with it, also when the test fails.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ratimo::rig {

// A rig command failed; what() holds the command and its error output.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Options = std::vector<std::string>;

// Path of the rig command (tests/rig/rig).
const char* rigCommandPath();

// Runs `rig args...` outside any run (begin, reap) and returns its output.
std::string rigCommand(const Options& args);

// A network namespace of the run.
class Netns {
 public:
  explicit Netns(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // While a Scope lives, the calling thread works inside the namespace (sockets, TUN,
  // interface indexes); it returns to its previous namespace at the end of the scope.
  class Scope {
   public:
    explicit Scope(const Netns& ns);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    int previous_;
  };
  Scope enter() const { return Scope(*this); }

 private:
  std::string name_;
};

// One POST the HTTP peer stored: its target and its body.
struct Post {
  std::string target;
  std::string body;
};

class Rig;

// The user-mode-linux concentrator. Its console is kept as a log of the run.
class PppPeer {
 public:
  PppPeer(Rig& run, std::string name) : run_(run), name_(std::move(name)) {}
  std::string console() const;
  // Waits until the console has a line matching the extended regular expression.
  void waitConsole(const std::string& regex) const;
  // Clean shutdown: sessions end with PADT, the guest powers off.
  void stop() const;
  std::vector<Post> posts() const;

 private:
  Rig& run_;
  std::string name_;
};

// A program that ran inside the dial-up client guest.
struct GuestRun {
  int status = -1;                 // the program's exit status
  std::filesystem::path folder;    // <run>/<name>: the guest's writable folder, the program's
                                   // working directory
  std::string console;             // the guest's console: the program's and pppd's output
};

// An X desktop (Xvfb, openbox, trayer).
class Desktop {
 public:
  Desktop(Rig& run, std::string display) : run_(run), display_(std::move(display)) {}
  const std::string& display() const { return display_; }
  // Waits for a visible window whose title matches and returns its id.
  std::string findWindow(const std::string& titleRegex) const;
  std::string property(const std::string& window, const std::string& name) const;
  // Writes a PNG of the window ("root" for the screen).
  void screenshot(const std::string& window, const std::filesystem::path& png) const;

 private:
  Rig& run_;
  std::string display_;
};

class Rig {
 public:
  // Starts a run owned by this process; reaps the leftovers of runs whose owner died.
  Rig();
  // Tears everything down; keeps the logs first when keepLogsIn() was called.
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  void keepLogsIn(std::filesystem::path dir) { keep_ = std::move(dir); }

  // Runs `rig --run <run> args...` and returns its output without the final newline.
  std::string call(const Options& args);

  Netns netns(const std::string& name);
  void veth(const Netns& a, const std::string& ifA, const Netns& b, const std::string& ifB);
  void address(const Netns& ns, const std::string& ifname, const std::string& cidr);
  // A bridge with the given ports: one Ethernet segment for several peers.
  void bridge(const Netns& ns, const std::string& name, const Options& ports);
  // Token bucket on the interface's egress, e.g. rate "1mbit".
  void shape(const Netns& ns, const std::string& ifname, const std::string& rate);

  // pppoe-server in user mode: --ac, --service, --sessions, --offset, --session-program.
  void concentrator(const std::string& name, const Netns& ns, const std::string& ifname,
                    const Options& options);
  // The user-mode-linux concentrator with pppd, dnsmasq and lighttpd (options in README).
  PppPeer pppPeer(const std::string& name, const Netns& ns, const std::string& ifname,
                  const Options& options);
  // The user-mode-linux dial-up client: boots a guest on ifname of ns and runs `program`
  // (absolute path and arguments) in it as root; returns once the program has ended and the
  // guest is off. The program dials with `pppd call rig ...` (options in README).
  GuestRun pppClient(const std::string& name, const Netns& ns, const std::string& ifname,
                     const Options& options, const Options& program);
  // dnsmasq and lighttpd on addr in ns; hosts are NAME=IP.
  void dnsHttp(const std::string& name, const Netns& ns, const std::string& addr,
               const std::filesystem::path& docroot, const Options& hosts);
  // A persistent TUN device (no packet info) in ns for a user-space stack.
  void tun(const Netns& ns, const std::string& ifname, const std::string& cidr,
           const std::string& peer);
  std::vector<Post> posts(const std::string& peerName) const;

  // A private dbus-daemon; returns its address. Activated services inherit this process's
  // environment, and the namespace when one is given.
  std::string bus(const std::string& name, const std::filesystem::path& serviceDir = {},
                  const Netns* netns = nullptr);
  Desktop desktop(const std::string& name);

 private:
  std::filesystem::path folder_;
  std::filesystem::path keep_;
};

// Opens the TUN device ifname of ns (made by Rig::tun) and returns its descriptor.
int openTun(const Netns& ns, const std::string& ifname);

}  // namespace ratimo::rig
