// Compressed TCP/IP against pppd in the user-mode-linux concentrator: the probe asks for
// header compression, pppd acks it and compresses the download it sends, and the file that
// arrives through the probe's own stack is the one on the server. Needs root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/api/probe_library.h"
#include "probe/http/http_client.h"
#include "probe/ip/dns_lookup.h"
#include "tests/probe/event_log.h"
#include "tests/probe/ip_session_support.h"
#include "tests/probe/login_config.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;

using CompressedPeer = rig::RigTest;

TEST_F(CompressedPeer, DownloadTravelsWithCompressedHeadersAndArrivesWhole) {
  const fs::path docroot = outputDir() / "www", download = outputDir() / "download";
  fs::create_directories(docroot);
  fs::create_directories(download);
  {
    std::mt19937 random(1144);
    std::string body(400 * 1024, '\0');
    for (char& c : body) c = static_cast<char>(random());
    std::ofstream(docroot / "archive.bin", std::ios::binary) << body;
  }

  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  auto isp = rig().pppPeer("isp", far, "eth0",
                           {"--service", "internet", "--auth", "pap", "--account", "alice:secret", "--host",
                            "www.test=10.64.0.1", "--docroot", docroot.string()});
  auto in = near.enter();
  ClearEvents();
  SystemClock clock;
  probe::ProbeLibrary library(clock, rawether::OpenPacketLink, true);
  PadxRecord record;
  const PppConfigRequest compression{PPP_CONFIG_VJ_COMPRESSION, 0, nullptr};
  ASSERT_NO_FATAL_FAILURE(LogInAsAlice(library, record, &compression));
  // pppd acks our request for 16 slots with slot ids always sent.
  isp.waitConsole("sent \\[IPCP ConfAck .*<compress VJ 0f 00>");

  probe::IpStack stack;
  SessionSender sender(library.Engine());
  library.Engine().SetIpInput([&stack](std::span<const std::uint8_t> datagram) { stack.Input(datagram); });
  ASSERT_EQ(stack.Init({Reported(PPP_ADDRESS_LOCAL), 0xFFFFFFFF, Reported(PPP_ADDRESS_PEER),
                        Reported(PPP_ADDRESS_PRIMARY_DNS), Reported(PPP_ADDRESS_SECONDARY_DNS)},
                       sender),
            1);
  std::optional<std::uint32_t> address;
  for (int attempt = 0; attempt < 3 && !address; ++attempt) address = probe::DnsLookup(stack, "www.test");
  ASSERT_TRUE(address);

  {
    probe::http::HttpClient client(stack);
    FinalStatus done;
    ASSERT_EQ(client.Download("http://www.test/archive.bin", "LineProbe3", download, done.Callback()), 0);
    EXPECT_EQ(done.Wait(), HTTP_STATUS_FINISHED);
  }
  const std::string got = Read(download / "archive.bin");
  EXPECT_EQ(got.size(), 400u * 1024);
  EXPECT_TRUE(got == Read(docroot / "archive.bin")) << "the downloaded bytes differ";

  // 400 kB in segments of at most 1452 bytes: nearly all of them came with compressed headers.
  const auto counters = library.Engine().CompressionCounters();
  EXPECT_GE(counters.uncompressed, 1u);
  EXPECT_GE(counters.compressed, 250u);
  EXPECT_EQ(counters.errors, 0u);

  stack.Deinit();
  library.Engine().SetIpInput(nullptr);
  EXPECT_EQ(library.PppDeinit(), 0);
  EXPECT_EQ(library.PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr), 0);
  library.CheckDeInit();
}

}  // namespace
}  // namespace ratimo::test
