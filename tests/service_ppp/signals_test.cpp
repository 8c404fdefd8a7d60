// The service's connection events with a real pppd dial. The host kernel has no PPP, so the
// rig boots two user-mode-linux guests on the ends of a veth pair: the concentrator and the
// client, which runs service_ppp_guest: a private bus that activates vrxsvc (real engine, dial-up
// mode, the telephony monitor running with no lines), a client listening to its events, and
// pppd dialing three times with a wrong password and once with the right one. The guest writes
// what it received; the judging happens here.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/dialup/facts.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::service_ppp {
namespace {

using ServiceSignals = rig::RigTest;

constexpr const char* kLinkname = "orveltest";
// pppd's exit statuses: hung up by a signal, and the peer refused our login.
constexpr std::int64_t kPppdUserRequest = 5;
constexpr std::int64_t kPppdAuthRefused = 19;
// Error events are held back for this long after the service's last event.
constexpr std::int64_t kQuietMs = 10000;
// How far the moments the guest sees may lie from the service's own: an event's delivery, a
// link's end before its pppd's.
constexpr std::int64_t kDeliveryMs = 1000;

// The events the guest received in one step, in order ("RasNotify(1,1)", ...).
std::vector<std::string> EventsIn(const dialup::Facts& facts, const std::string& step) {
  std::vector<std::string> events;
  std::istringstream in(facts.Text("events"));
  for (std::string event; in >> event;)
    if (event.rfind(step + ":", 0) == 0) events.push_back(event.substr(step.size() + 1));
  return events;
}

using Events = std::vector<std::string>;

TEST_F(ServiceSignals, PppdLinkUpAndDownAreNotifiedAndAFailedDialIsOneErrorWhileTheTelephonyMonitorRuns) {
  // The guest program, the service and the engine library of this build run in the guest.
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  rig().pppPeer("isp", far, "eth0", {"--auth", "pap", "--account", "alice:secret"});

  // The concentrator's pppd starts only after discovery, so the first LCP request is lost:
  // a 1 s restart keeps each dial short.
  const auto run = rig().pppClient(
      "dial", near, "eth0",
      {"--account", "alice:secret", "--pppd-option", "noipv6", "--pppd-option", "lcp-restart 1"},
      {SERVICE_PPP_GUEST, kLinkname, "alice", "wrong"});
  const auto facts = dialup::Facts::Read(run.folder / "result.txt");
  std::error_code noFacts;
  std::filesystem::copy_file(run.folder / "result.txt", outputDir() / "result.txt",
                             std::filesystem::copy_options::overwrite_existing, noFacts);
  ASSERT_EQ(run.status, 0) << facts.Text("error") << "\nevents: " << facts.Text("events") << "\n" << run.console;
  ASSERT_EQ(facts.Number("done"), 1);

  // Activated by the first call, in dial-up mode with the telephony monitor on (the defaults);
  // its dial-up monitor reports the count once at start.
  EXPECT_EQ(facts.Number("regserver_status"), 0);
  EXPECT_EQ(facts.Number("activation_hr"), 0);
  EXPECT_EQ(facts.Number("mode"), 1);
  EXPECT_EQ(facts.Number("tapi_monitor"), 1);
  EXPECT_EQ(EventsIn(facts, "activation"), Events{"RasNotify(0,0)"});

  // Dials the concentrator refuses, each more than 10 s after that start report: with the
  // telephony monitor off nothing is reported; with it on (no ModemManager, so no lines) the
  // dial-up monitor's finding is one RasError 0, and a second failed dial within the quiet
  // time is dropped, while one that fails after it is reported again. Which of the two ran
  // depends on the machine's pace; the event times tell, and a second either side of the
  // quiet time is left open for the delivery of the events.
  EXPECT_EQ(facts.Number("monitor_off_hr"), 0);
  EXPECT_EQ(facts.Number("monitor_on_hr"), 0);
  for (const char* step : {"monitor_off", "monitor_on", "throttled"})
    EXPECT_EQ(facts.Number(std::string(step) + "_pppd_status"), kPppdAuthRefused) << step;
  EXPECT_EQ(EventsIn(facts, "monitor_off"), Events{});
  EXPECT_EQ(EventsIn(facts, "monitor_on"), Events{"RasError(0)"});
  const auto throttledEnd = facts.Number("throttled_end_after_error_ms");
  ASSERT_TRUE(throttledEnd) << "no error event to measure the second dial from";
  const char* ran;
  if (*throttledEnd < kQuietMs - kDeliveryMs) {
    ran = "the second dial failed within the quiet time: dropped";
    EXPECT_EQ(EventsIn(facts, "throttled"), Events{});
  } else if (*throttledEnd > kQuietMs + kDeliveryMs) {
    ran = "the second dial failed after the quiet time: reported";
    EXPECT_EQ(EventsIn(facts, "throttled"), Events{"RasError(0)"});
  } else {
    ran = "the second dial failed at the end of the quiet time: either";
    EXPECT_LE(EventsIn(facts, "throttled").size(), 1u);
  }
  std::printf("%s (%lld ms after the error event)\n", ran, static_cast<long long>(*throttledEnd));
  RecordProperty("throttle_case", ran);

  // The right account: ppp0 up is one connection, the hang-up none; the count is the service's.
  EXPECT_EQ(facts.Text("link_interface"), "ppp0");
  EXPECT_EQ(EventsIn(facts, "dial"), Events{"RasNotify(1,1)"});
  EXPECT_EQ(facts.Number("connected_count"), 1);
  EXPECT_EQ(facts.Number("pppd_status"), kPppdUserRequest);
  EXPECT_EQ(EventsIn(facts, "hangup"), Events{"RasNotify(0,0)"});
  EXPECT_EQ(facts.Number("count_after_hangup"), 0);
}

}  // namespace
}  // namespace ratimo::service_ppp
