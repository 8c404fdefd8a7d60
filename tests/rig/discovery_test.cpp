// The discovery concentrator (pppoe-server in user mode) seen from a raw socket.
#include <algorithm>

#include "tests/rig/pppoe_client.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken peer ever waits this long.
constexpr auto kPatience = 20s;

// Matches only discovery frames with the given code; session frames also have a code field, so the
// ether type check keeps them out.
auto code(std::uint8_t wanted) {
  return [wanted](const PppoeFrame& f) { return f.etherType == kEtherPppoeDiscovery && f.code == wanted; };
}

// Takes its argument by value and returns it sorted, so the order of tags within a frame does not
// matter to the comparisons.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using RigDiscovery = RigTest;

TEST_F(RigDiscovery, PadiGetsPadoWithAcNameServicesAndCookie) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  // The concentrator runs in far and answers on its end of the pair, while the test talks from
  // near.
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "internet", "--service", "video"});

  auto in = near.enter();
  PppoeClient client("eth0");
  client.sendPadi("");
  // receive returns once one match arrives or after kPatience, so a size other than one means no
  // offer came in time.
  auto offers = client.receive(code(kPado), 1, kPatience);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].values(kTagAcName), std::vector<std::string>{"RigAC"});
  EXPECT_EQ(sorted(offers[0].values(kTagServiceName)), (std::vector<std::string>{"internet", "video"}));
  ASSERT_EQ(offers[0].values(kTagAcCookie).size(), 1u);
  EXPECT_EQ(offers[0].values(kTagAcCookie)[0].size(), 20u);
}

TEST_F(RigDiscovery, TwoConcentratorsOnOneSegmentGiveTwoOffers) {
  auto client = rig().netns("client");
  auto hub = rig().netns("hub");
  auto ac1 = rig().netns("ac1");
  auto ac2 = rig().netns("ac2");
  rig().veth(client, "eth0", hub, "p0");
  rig().veth(ac1, "eth0", hub, "p1");
  rig().veth(ac2, "eth0", hub, "p2");
  // The bridge joins all three hub ports, so the client's broadcast PADI reaches both
  // concentrators and both offers come back through p0.
  rig().bridge(hub, "br0", {"p0", "p1", "p2"});
  rig().concentrator("first", ac1, "eth0", {"--ac", "First"});
  rig().concentrator("second", ac2, "eth0", {"--ac", "Second"});

  auto in = client.enter();
  PppoeClient pppoe("eth0");
  pppoe.sendPadi("");
  // Asking for two frames keeps receive waiting after the first offer until the second arrives or
  // patience runs out.
  auto offers = pppoe.receive(code(kPado), 2, kPatience);
  ASSERT_EQ(offers.size(), 2u);
  std::vector<std::string> names;
  for (const auto& offer : offers) names.push_back(offer.values(kTagAcName).at(0));
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"First", "Second"}));
  // The two offers must come from different MAC addresses, one per concentrator.
  EXPECT_NE(offers[0].source, offers[1].source);
}

// Without kernel PPP on the host the session's pppd ends at once and the server says so.
TEST_F(RigDiscovery, PadrGetsSessionAfterOffsetThenPadt) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  // With --offset 100 the test expects the first session to get id 101, offset plus one, in both
  // the PADS and the later PADT.
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "internet", "--offset", "100", "--sessions", "4"});

  auto in = near.enter();
  PppoeClient client("eth0");
  client.sendPadi("internet");
  auto offers = client.receive(code(kPado), 1, kPatience);
  ASSERT_EQ(offers.size(), 1u);
  client.sendPadr(offers[0]);
  auto confirmations = client.receive(code(kPads), 1, kPatience);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].session, 101);
  auto ends = client.receive(code(kPadt), 1, kPatience);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].session, 101);
}

TEST_F(RigDiscovery, UnknownServiceGetsServiceNameError) {
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "internet"});

  auto in = near.enter();
  PppoeClient client("eth0");
  client.sendPadi("");
  auto offers = client.receive(code(kPado), 1, kPatience);
  ASSERT_EQ(offers.size(), 1u);
  // A copy of the offer whose service-name tags are all removed and replaced by one unknown name;
  // sendPadr echoes the first service-name tag, now that name, together with the offer's cookie.
  PppoeFrame wrong = offers[0];
  wrong.tags.erase(std::remove_if(wrong.tags.begin(), wrong.tags.end(),
                                  [](const PppoeTag& t) { return t.type == kTagServiceName; }),
                   wrong.tags.end());
  wrong.tags.push_back({kTagServiceName, "nosuchservice"});
  client.sendPadr(wrong);
  auto answers = client.receive(code(kPads), 1, kPatience);
  ASSERT_EQ(answers.size(), 1u);
  // Session id zero in the PADS means no session was opened; the error tag says why.
  EXPECT_EQ(answers[0].session, 0);
  EXPECT_EQ(answers[0].values(kTagServiceNameError).size(), 1u);
}

}  // namespace
}  // namespace ratimo::rig
