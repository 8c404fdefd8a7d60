// The user-mode-linux concentrator: discovery, then pppd on the session with the test's options.
#include <fstream>

#include "tests/rig/pppoe_client.h"
#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

using RigPppPeer = RigTest;

TEST_F(RigPppPeer, PppdSendsLcpConfigureRequestOnTheSession) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  auto peer = rig().pppPeer("isp", far, "eth0",
                            {"--ac", "UmlAC", "--service", "internet", "--auth", "chap", "--account",
                             "alice:secret", "--mru", "1480", "--lcp-echo", "7:4", "--dns", "10.64.0.53"});

  auto in = near.enter();
  PppoeClient client("eth0");
  client.sendPadi("internet");
  auto offers = client.receive([](const PppoeFrame& f) { return f.code == kPado; }, 1, kPatience);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].values(kTagAcName), std::vector<std::string>{"UmlAC"});
  client.sendPadr(offers[0]);
  auto confirmations = client.receive([](const PppoeFrame& f) { return f.code == kPads; }, 1, kPatience);
  ASSERT_EQ(confirmations.size(), 1u);
  const std::uint16_t session = confirmations[0].session;
  ASSERT_NE(session, 0);

  auto lcp = client.receive(
      [session](const PppoeFrame& f) {
        return f.etherType == kEtherPppoeSession && f.session == session && f.payload.size() >= 3 &&
               f.payload.compare(0, 3, "\xc0\x21\x01") == 0;
      },
      1, kPatience);
  ASSERT_EQ(lcp.size(), 1u);
  // MRU 1480 as the test asked.
  EXPECT_NE(lcp[0].payload.find(std::string("\x01\x04\x05\xc8", 4)), std::string::npos);

  peer.waitConsole("pppd options in effect");
  auto console = peer.console();
  for (const char* option : {"require-chap", "ms-dns 10.64.0.53", "lcp-echo-interval 7", "mru 1480"})
    EXPECT_NE(console.find(option), std::string::npos) << option;

  peer.stop();
  auto ends = client.receive([](const PppoeFrame& f) { return f.code == kPadt; }, 1, kPatience);
  EXPECT_EQ(ends.size(), 1u);
}

bool hostHasAmx() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string word;
  while (cpuinfo >> word)
    if (word == "amx_tile") return true;
  return false;
}

// A guest that cannot boot fails the wait at once, with the panic and its cause in the message,
// not after the time-out and not as a bare "ended".
TEST_F(RigPppPeer, GuestThatPanicsFailsWithItsReason) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  rig().call({"uml-boot", "noinit", "far", "eth0", "no-such-init.sh"});
  try {
    rig().call({"uml-wait", "noinit", "RIG-READY", "60"});
    FAIL() << "a guest without init reported ready";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("guest noinit panicked: Kernel panic"), std::string::npos) << e.what();
  }
}

// On a host with AMX the guest boots only with the XSAVE preload: with an inert library in its
// place the guest panics at init and the failure names the cause. (The other guest tests show
// that it boots with the preload.)
TEST_F(RigPppPeer, WithoutTheXsavePreloadAnAmxHostPanicsTheGuestWithTheCauseNamed) {
  if (!hostHasAmx()) GTEST_SKIP() << "this host has no AMX: its guests boot without the preload";
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  auto inert = "RIG_UML_PRELOAD=/usr/lib/x86_64-linux-gnu/libc.so.6";
  auto run = [&](Options args) {
    Options argv{"/usr/bin/env", inert, rigCommandPath(), "--run", rig().folder().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
  };
  ASSERT_EQ(run({"uml-boot", "plain", "far", "eth0", "init.sh"}).status, 0);
  auto wait = run({"uml-wait", "plain", "RIG-READY", "60"});
  EXPECT_NE(wait.status, 0);
  EXPECT_NE(wait.err.find("ptrace set fp regs failed"), std::string::npos) << wait.err;
  EXPECT_NE(wait.err.find("XSAVE area is larger than the guest kernel's buffer"), std::string::npos) << wait.err;
}

}  // namespace
}  // namespace ratimo::rig
