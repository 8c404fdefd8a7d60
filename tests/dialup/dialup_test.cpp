// Dial-up mode (mode 1) against a real pppd link. The host kernel has no PPP, so the rig boots
// two user-mode-linux guests on the ends of a veth pair: the concentrator (pppoe-server,
// pppd, lighttpd) and the client, which runs dialup_guest: the engine library in mode 1 while
// pppd dials, downloads from the concentrator, hangs up, and then dials with a wrong password.
// The guest writes what it saw; the judging happens here.
#include <gmock/gmock.h>

#include <fstream>
#include <random>

#include "tests/dialup/facts.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::dialup {
namespace {

using Dialup = rig::RigTest;

constexpr const char* kLinkname = "orveltest";
constexpr const char* kPeer = "10.64.0.1";
constexpr std::int64_t kDownloadBytes = 600 * 1024;
// pppd's exit statuses: hung up by a signal, the line hung up, and the peer refused our login.
constexpr std::int64_t kPppdUserRequest = 5;
constexpr std::int64_t kPppdHangup = 16;
constexpr std::int64_t kPppdAuthRefused = 19;

void WriteRandomFile(const std::filesystem::path& file, std::int64_t size) {
  std::mt19937 random(4);
  std::ofstream out(file, std::ios::binary);
  for (std::int64_t i = 0; i < size; ++i) out.put(static_cast<char>(random()));
}

// The engine counts a connection's link from its first byte (pppd's link begins at 0) to its
// end. The guest keeps the link quiet after the download, so the record lies between the
// link's counters at the last reading before hang-up ("end") and its counters when the kernel
// deleted it ("final"). (It once began at the engine's first sample after the connection was
// counted, which lost what flowed before.)
void ExpectRecordMatchesLink(const Facts& facts, const char* direction) {
  SCOPED_TRACE(direction);
  const std::string d = direction;
  const auto record = facts.Number("record_" + d);
  const auto end = facts.Number("end_" + d);
  const auto final = facts.Number("final_" + d);
  ASSERT_TRUE(record && end && final);
  EXPECT_LE(*end, *final);
  EXPECT_GE(*record, *end) << "bytes the link carried are missing from the record";
  EXPECT_LE(*record, *final) << "the record counts more than the link carried";
}

TEST_F(Dialup, PppdLinkIsRecordedUnderItsLinknameWithItsCountersAndARefusedDialIsNot) {
  // The guest program and the engine library of this build run in the guest ("Shadow memory
  // range interleaves with an existing memory mapping" in the sanitizer tree).
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  const auto docroot = rig().folder() / "www";
  std::filesystem::create_directories(docroot);
  WriteRandomFile(docroot / "download.bin", kDownloadBytes);
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  rig().pppPeer("isp", far, "eth0",
                {"--auth", "pap", "--account", "alice:secret", "--docroot", docroot.string()});

  const auto run = rig().pppClient(
      "dial", near, "eth0", {"--account", "alice:secret", "--pppd-option", "noipv6"},
      {DIALUP_GUEST, kLinkname, "alice", "wrong", kPeer, "/download.bin"});
  const auto facts = Facts::Read(run.folder / "result.txt");
  // Kept beside the test's other outputs: the figures of the last run.
  std::error_code noFacts;
  std::filesystem::copy_file(run.folder / "result.txt", outputDir() / "result.txt",
                             std::filesystem::copy_options::overwrite_existing, noFacts);
  ASSERT_EQ(run.status, 0) << facts.Text("error") << "\n" << run.console;
  ASSERT_EQ(facts.Number("done"), 1);

  // The engine in dial-up mode, set up against the guest's kernel PPP.
  EXPECT_EQ(facts.Number("init_result"), 0) << facts.Text("init_text");
  EXPECT_EQ(facts.Number("running"), 1);

  // The connection: counted by the watcher, named by pppd's link name, stored on hang-up.
  EXPECT_EQ(facts.Text("link_interface"), "ppp0");
  EXPECT_EQ(facts.Number("preview_named"), 1);
  EXPECT_EQ(facts.Number("records_before_hangup"), 0);
  EXPECT_EQ(facts.Number("records_after_hangup"), 1);
  EXPECT_EQ(facts.Text("record_name"), kLinkname);
  EXPECT_EQ(facts.Text("watcher_reports"), "0,1,0");
  EXPECT_EQ(facts.Number("pppd_status"), kPppdUserRequest);
  const auto began = facts.Number("dial_began"), ended = facts.Number("dial_ended");
  const auto start = facts.Number("record_start"), duration = facts.Number("record_duration");
  ASSERT_TRUE(began && ended && start && duration);
  EXPECT_GE(*start, *began);
  EXPECT_GE(*duration, 0);
  EXPECT_LE(*start + *duration, *ended);

  // Its bytes: the link's own counters, with the download inside.
  EXPECT_NE(facts.Text("http_status").find(" 200 "), std::string::npos) << facts.Text("http_error");
  EXPECT_EQ(facts.Number("http_body_bytes"), kDownloadBytes);
  EXPECT_EQ(facts.Number("rates_settled"), 1);
  EXPECT_GT(facts.Number("max_rx_rate").value_or(0), 0);
  EXPECT_GT(facts.Number("record_rx").value_or(0), kDownloadBytes);
  ExpectRecordMatchesLink(facts, "rx");
  ExpectRecordMatchesLink(facts, "tx");

  // A dial the concentrator refuses: the PPP link existed but never came up, so the watcher
  // reports -1 (what the service turns into its dial error) and the engine stores nothing.
  // The concentrator answers the wrong password and ends the session right after; on a busy
  // machine the session's end can reach the client's pppd before the refusal does.
  EXPECT_THAT(facts.Number("refused_pppd_status").value_or(0),
              ::testing::AnyOf(kPppdAuthRefused, kPppdHangup));
  EXPECT_EQ(facts.Text("refused_watcher_reports"), "-1");
  EXPECT_EQ(facts.Number("refused_max_rate"), 0);
  EXPECT_EQ(facts.Number("records_after_refused"), 1);

  EXPECT_EQ(facts.Number("can_unload"), 1);
}

}  // namespace
}  // namespace ratimo::dialup
