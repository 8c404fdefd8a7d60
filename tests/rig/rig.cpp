/*
 * Wraps the shell rig command: each operation is one run of it through runProcess, with the run
 * folder printed by begin passed as --run. The result is the command's standard output without
 * trailing newlines, and a nonzero exit becomes an Error holding the command line and its error
 * output. Netns::Scope switches the calling thread into a namespace named under /run/netns and
 * back; openTun uses it to attach to a TUN device and waits for the link to come up.
 */
#include "tests/rig/rig.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/rig/process.h"

namespace ratimo::rig {
namespace {

// Strips every trailing newline, not only one: "a\n\n" becomes "a".
std::string withoutFinalNewline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

const char* rigCommandPath() { return RIG_COMMAND; }

std::string rigCommand(const Options& args) {
  // The guests' preload comes from this build tree; shell callers name theirs themselves.
  std::vector<std::string> argv{"/usr/bin/env", "RIG_UML_PRELOAD=" RIG_UML_PRELOAD, RIG_COMMAND};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = runProcess(argv);
  if (result.status != 0) {
    std::string command;
    for (const auto& a : argv) command += a + " ";
    throw Error(command + "failed (" + std::to_string(result.status) + "): " + result.err);
  }
  return withoutFinalNewline(result.out);
}

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Options concat(Options head, const Options& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

// The thread's own namespace is opened first so the destructor has a handle to return to;
// thread-self is used because setns moves only the calling thread.
Netns::Scope::Scope(const Netns& ns) : previous_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
  if (previous_ < 0) throw Error(std::string("cannot open own namespace: ") + strerror(errno));
  int target = open(("/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
  // errno is kept before close can change it; both descriptors are closed here because a
  // destructor does not run for a constructor that throws.
  if (target < 0 || setns(target, CLONE_NEWNET) != 0) {
    int error = errno;
    if (target >= 0) close(target);
    close(previous_);
    throw Error("cannot enter namespace " + ns.name() + ": " + strerror(error));
  }
  close(target);
}

Netns::Scope::~Scope() {
  setns(previous_, CLONE_NEWNET);
  close(previous_);
}

// begin is given this process's id as the run's owner; its output, the run folder, is what every
// later call passes as --run.
Rig::Rig() : folder_(rigCommand({"begin", std::to_string(getpid())})) {}

Rig::~Rig() {
  // rigCommand throws on failure, and the exception must not leave the destructor; keep_, when
  // set, is passed to end as a further argument.
  try {
    Options args{"--run", folder_.string(), "end"};
    if (!keep_.empty()) args.push_back(keep_.string());
    rigCommand(args);
  } catch (const std::exception&) {
    // The next run's reaper removes what is left.
  }
}

std::string Rig::call(const Options& args) {
  return rigCommand(concat({"--run", folder_.string()}, args));
}

Netns Rig::netns(const std::string& name) { return Netns(call({"netns", name})); }

void Rig::veth(const Netns& a, const std::string& ifA, const Netns& b, const std::string& ifB) {
  call({"veth", a.name(), ifA, b.name(), ifB});
}

void Rig::address(const Netns& ns, const std::string& ifname, const std::string& cidr) {
  call({"addr", ns.name(), ifname, cidr});
}

void Rig::bridge(const Netns& ns, const std::string& name, const Options& ports) {
  call(concat({"bridge", ns.name(), name}, ports));
}

void Rig::shape(const Netns& ns, const std::string& ifname, const std::string& rate) {
  call({"shape", ns.name(), ifname, rate});
}

void Rig::concentrator(const std::string& name, const Netns& ns, const std::string& ifname,
                       const Options& options) {
  call(concat({"concentrator", name, ns.name(), ifname}, options));
}

PppPeer Rig::pppPeer(const std::string& name, const Netns& ns, const std::string& ifname,
                     const Options& options) {
  call(concat({"ppp-peer", name, ns.name(), ifname}, options));
  return PppPeer(*this, name);
}

GuestRun Rig::pppClient(const std::string& name, const Netns& ns, const std::string& ifname,
                        const Options& options, const Options& program) {
  // "--" separates the client options from the program's words.
  Options args = concat(concat({"ppp-client", name, ns.name(), ifname}, options), {"--"});
  const std::string status = call(concat(args, program));
  GuestRun run;
  // The command's output is taken as a decimal exit status; std::stoi throws when it is not a
  // number.
  run.status = std::stoi(status);
  run.folder = folder_ / name;
  run.console = readFile(folder_ / "log" / (name + ".log"));
  return run;
}

void Rig::dnsHttp(const std::string& name, const Netns& ns, const std::string& addr,
                  const std::filesystem::path& docroot, const Options& hosts) {
  call(concat({"dns-http", name, ns.name(), addr, docroot.string()}, hosts));
}

void Rig::tun(const Netns& ns, const std::string& ifname, const std::string& cidr,
              const std::string& peer) {
  call({"tun", ns.name(), ifname, cidr, peer});
}

std::vector<Post> Rig::posts(const std::string& peerName) const {
  std::vector<std::filesystem::path> uris;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / peerName / "posts"))
    // A name with a leading dot is a post still being written.
    if (entry.path().extension() == ".uri" && !entry.path().filename().string().starts_with('.'))
      uris.push_back(entry.path());
  // Sorting the paths orders the posts by file name within the one folder, e.g. 0001.uri before
  // 0002.uri. Each target is paired with the .body of the same stem, and readFile throws when that
  // file is absent.
  std::sort(uris.begin(), uris.end());
  std::vector<Post> posts;
  for (const auto& uri : uris) {
    auto body = uri;
    body.replace_extension(".body");
    posts.push_back({withoutFinalNewline(readFile(uri)), readFile(body)});
  }
  return posts;
}

std::string Rig::bus(const std::string& name, const std::filesystem::path& serviceDir, const Netns* netns) {
  // An empty serviceDir means <run>/<name>/services; with a namespace, the arguments gain "system"
  // and its name.
  Options args{"bus", name, (serviceDir.empty() ? folder() / name / "services" : serviceDir).string()};
  if (netns) args.insert(args.end(), {"system", netns->name()});
  return call(args);
}

Desktop Rig::desktop(const std::string& name) { return Desktop(*this, call({"desktop", name})); }

std::string PppPeer::console() const { return readFile(run_.folder() / "log" / (name_ + ".log")); }

void PppPeer::waitConsole(const std::string& regex) const {
  run_.call({"wait-line", name_, (run_.folder() / "log" / (name_ + ".log")).string(), regex});
}

void PppPeer::stop() const { run_.call({"ppp-peer-stop", name_}); }

std::vector<Post> PppPeer::posts() const { return run_.posts(name_); }

std::string Desktop::findWindow(const std::string& titleRegex) const {
  return run_.call({"find-window", display_, titleRegex});
}

std::string Desktop::property(const std::string& window, const std::string& name) const {
  return run_.call({"window-prop", display_, window, name});
}

void Desktop::screenshot(const std::string& window, const std::filesystem::path& png) const {
  run_.call({"screenshot", display_, window, png.string()});
}

int openTun(const Netns& ns, const std::string& ifname) {
  // The scope makes the open and TUNSETIFF act inside ns and returns the thread when the function
  // ends, also on a throw; the descriptor stays attached to the device.
  auto scope = ns.enter();
  int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) throw Error(std::string("cannot open /dev/net/tun: ") + strerror(errno));
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  // request is zeroed, and at most IFNAMSIZ - 1 bytes are copied, so the name stays terminated; a
  // longer ifname is cut.
  std::strncpy(request.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  if (ioctl(fd, TUNSETIFF, &request) != 0) {
    int error = errno;
    close(fd);
    throw Error("cannot attach to TUN " + ifname + " in " + ns.name() + ": " + strerror(error));
  }
  // The kernel turns the link on (operational state and transmit queue) after the attach, up to
  // a second later on a busy machine; an answer it sends before that is dropped.
  const std::string up = "ip -n " + ns.name() + " -o link show dev " + ifname + " 2>/dev/null | grep -q ' state UP '";
  // Checks every 50 ms and gives up at attempt 200, after 200 sleeps of 50 ms, about ten seconds
  // plus the checks' own time.
  for (int attempt = 0; std::system(up.c_str()) != 0; ++attempt) {
    if (attempt == 200) {
      close(fd);
      throw Error("TUN " + ifname + " in " + ns.name() + " does not go up");
    }
    usleep(50'000);
  }
  return fd;
}

}  // namespace ratimo::rig
