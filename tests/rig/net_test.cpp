// Namespaces, links, shaping, teardown and the reaper of the rig.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

// Named network namespaces appear as files under /run/netns, so a missing file shows the namespace
// is gone.
bool namespaceExists(const Netns& ns) { return std::filesystem::exists("/run/netns/" + ns.name()); }

int udpSocket(const std::string& addr, uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  inet_pton(AF_INET, addr.c_str(), &local.sin_addr);
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  return fd;
}

using RigNet = RigTest;

TEST_F(RigNet, VethJoinsTwoNamespacesWithAddressesAndShaping) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "wan0");
  rig().address(near, "eth0", "10.70.0.2/24");
  rig().address(far, "wan0", "10.70.0.1/24");
  rig().shape(far, "wan0", "2mbit");

  // The socket is made while inside far and keeps belonging to far after the guard leaves, so it
  // can be read from outside.
  int server = [&] { auto in = far.enter(); return udpSocket("10.70.0.1", 5000); }();
  {
    auto in = near.enter();
    int client = udpSocket("10.70.0.2", 5001);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5000);
    inet_pton(AF_INET, "10.70.0.1", &to.sin_addr);
    ASSERT_EQ(sendto(client, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    close(client);
  }
  char buffer[16] = {};
  // Blocks until the datagram has crossed the veth from near to far.
  ASSERT_EQ(recv(server, buffer, sizeof buffer, 0), 4);
  EXPECT_STREQ(buffer, "ping");
  close(server);

  // tc -n looks inside far; a tbf qdisc at 2Mbit shows that shape took effect.
  auto qdisc = runProcess({"tc", "-n", far.name(), "qdisc", "show", "dev", "wan0"});
  EXPECT_NE(qdisc.out.find("tbf"), std::string::npos) << qdisc.out;
  EXPECT_NE(qdisc.out.find("2Mbit"), std::string::npos) << qdisc.out;
}

TEST_F(RigNet, EndingTheRunRemovesNamespacesAndProcesses) {
  // A Rig of its own, not the fixture's, so the test can end the run itself and look at what
  // remains.
  auto run = std::make_unique<Rig>();
  auto near = run->netns("near");
  auto far = run->netns("far");
  run->veth(near, "eth0", far, "eth0");
  run->concentrator("ac", far, "eth0", {"--ac", "Gone"});
  pid_t pid = std::stoi(run->call({"pid", "ac"}));
  auto folder = run->folder();
  // Destroying the Rig ends the run; afterwards the namespaces, the run folder and the
  // concentrator process must all be gone.
  run.reset();
  EXPECT_FALSE(namespaceExists(near));
  EXPECT_FALSE(namespaceExists(far));
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Signal 0 only probes for the process; failure means the pid no longer names one.
  EXPECT_NE(kill(pid, 0), 0);
}

// A child that waits until it is killed: the test's stand-in owner of a run. It is killed with
// the object too, so a failing step never leaves it (and ctest) waiting.
class PausedChild {
 public:
  // In the child fork returns 0, and it sleeps in pause until a signal ends it, never returning
  // into the test.
  PausedChild() : pid_(fork()) {
    if (pid_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~PausedChild() { Kill(); }
  void Kill() {
    // A no-op after an earlier Kill or a failed fork, so the destructor may run after Kill.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child so no zombie stays behind under its pid.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

TEST_F(RigNet, ReaperRemovesRunsWhoseOwnerDied) {
  PausedChild owner;
  ASSERT_GT(owner.pid(), 0);
  // begin records the given pid as owner and prints the run folder that later commands name with
  // --run.
  auto folder = rigCommand({"begin", std::to_string(owner.pid())});
  auto ns = Netns(rigCommand({"--run", folder, "netns", "orphan"}));
  rigCommand({"--run", folder, "spawn", "sleeper", ns.name(), "sleep", "300"});
  pid_t sleeper = std::stoi(rigCommand({"--run", folder, "pid", "sleeper"}));
  ASSERT_TRUE(namespaceExists(ns));

  rigCommand({"reap"});  // the owner lives: nothing happens
  EXPECT_TRUE(namespaceExists(ns));

  // With the owner dead and reaped, the next reap must remove the run with its namespace, folder
  // and processes.
  owner.Kill();
  rigCommand({"reap"});
  EXPECT_FALSE(namespaceExists(ns));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_NE(kill(sleeper, 0), 0);
}

TEST_F(RigNet, MissingToolFailsLoudlyWithItsPackage) {
  // A PATH with only what the rig command itself needs: the concentrator's tool is missing.
  auto bin = outputDir() / "bin";
  std::filesystem::create_directories(bin);
  // Skipped when the link exists, since create_symlink throws on an existing path.
  for (const char* tool : {"dirname", "readlink"})
    if (!std::filesystem::exists(bin / tool))
      std::filesystem::create_symlink(std::string("/usr/bin/") + tool, bin / tool);
  // bash is given by full path because the restricted PATH holds only the two linked tools.
  auto result = runProcess({"env", "PATH=" + bin.string(), "/bin/bash", rigCommandPath(), "--run",
                            rig().folder().string(), "concentrator", "ac", "x", "eth0"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("missing pppoe-server (Debian package pppoe"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ratimo::rig
