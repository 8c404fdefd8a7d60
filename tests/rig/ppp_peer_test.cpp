// The user-mode-linux concentrator: discovery, then pppd on the session with the test's options.
#include "tests/rig/pppoe_client.h"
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

}  // namespace
}  // namespace ratimo::rig
