// A short reconnect soak: the engine in dial-up mode in the client guest while the PPP link is
// dropped once each way (pppd killed, the session ended by the concentrator, the guest's link
// cut), with a download running each time. The volume log must then hold one record per
// connection whose bytes are the link's own counters. bench/engine/reconnect_soak.sh runs the
// same for many cycles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <variant>

#include "tests/dialup/soak_ledger.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::dialup {
namespace {

using DialupSoak = rig::RigTest;

TEST_F(DialupSoak, EachDropLeavesOneRecordHoldingWhatTheLinkCarried) {
  RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN();
  const auto docroot = rig().folder() / "www";
  std::filesystem::create_directories(docroot);
  // Larger than what flows before a drop, so that data still flows when the link goes.
  // Random, so that no compression on the link shortens it.
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string noise(32 << 20, '\0');
  random.read(noise.data(), static_cast<std::streamsize>(noise.size()));
  std::ofstream(docroot / "big.bin", std::ios::binary) << noise;
  std::filesystem::copy_file(DIALUP_SOAK_CGI, docroot / "end-session.cgi");
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  // Echo requests end the concentrator's side of a session whose client vanished.
  rig().pppPeer("isp", far, "eth0",
                {"--auth", "pap", "--account", "alice:secret", "--lcp-echo", "1:3", "--docroot",
                 docroot.string()});
  const auto run = rig().pppClient(
      "soak", near, "eth0", {"--account", "alice:secret", "--pppd-option", "noipv6", "--timeout", "150"},
      {DIALUP_SOAK_GUEST, "soak", "alice", "10.64.0.1", "/big.bin", "3"});
  // Kept beside the test's other outputs: the ledger and the records of the last run.
  for (const char* file : {"links.txt", "Ratmon.dat", "error.txt"}) {
    std::error_code missing;
    std::filesystem::copy_file(run.folder / file, outputDir() / file,
                               std::filesystem::copy_options::overwrite_existing, missing);
  }
  std::ifstream error(run.folder / "error.txt");
  std::string why((std::istreambuf_iterator<char>(error)), {});
  ASSERT_EQ(run.status, 0) << why << "\n" << run.console;

  std::string ledgerError;
  const auto connections = SoakLedger::Read(run.folder / "links.txt", ledgerError);
  ASSERT_TRUE(connections) << ledgerError;
  std::ifstream data(run.folder / "Ratmon.dat", std::ios::binary);
  std::ostringstream bytes;
  bytes << data.rdbuf();
  const auto decoded = DecodeRecords(bytes.str());
  ASSERT_TRUE(std::holds_alternative<RecordList>(decoded));
  const SoakVerdict verdict = JudgeSoak(*connections, std::get<RecordList>(decoded), "soak");
  EXPECT_EQ(verdict.connections, 3u);
  EXPECT_EQ(verdict.records, 3u);
  for (const auto& problem : verdict.problems) ADD_FAILURE() << problem << "\n" << verdict.table;
  EXPECT_GT(verdict.recordSum.rxBytes, 3 * 256 * 1024u) << verdict.table;
}

}  // namespace
}  // namespace ratimo::dialup
