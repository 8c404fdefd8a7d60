// Compressed TCP/IP against pppd in the user-mode-linux concentrator: the probe asks for
// header compression, pppd acks it and compresses the download it sends, and the file that
// arrives through the probe's own stack is the one on the server. Needs root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "probe/http/http_client.h"
#include "tests/probe/probe_session_fixture.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;

using CompressedPeer = ProbeSessionTest;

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

  const PppConfigRequest compression{PPP_CONFIG_VJ_COMPRESSION, 0, nullptr};
  ASSERT_NO_FATAL_FAILURE(StartSession(docroot, &compression));
  // pppd acks our request for 16 slots with slot ids always sent.
  isp().waitConsole("sent \\[IPCP ConfAck .*<compress VJ 0f 00>");
  ASSERT_TRUE(probe::DnsLookup(stack(), "www.test"));

  {
    probe::http::HttpClient client(stack());
    FinalStatus done;
    ASSERT_EQ(client.Download("http://www.test/archive.bin", "LineProbe3", download, done.Callback()), 0);
    EXPECT_EQ(done.Wait(), HTTP_STATUS_FINISHED);
  }
  const std::string got = Read(download / "archive.bin");
  EXPECT_EQ(got.size(), 400u * 1024);
  EXPECT_TRUE(got == Read(docroot / "archive.bin")) << "the downloaded bytes differ";

  // 400 kB in segments of at most 1452 bytes: nearly all of them came with compressed headers.
  const auto counters = library().Engine().CompressionCounters();
  EXPECT_GE(counters.uncompressed, 1u);
  EXPECT_GE(counters.compressed, 250u);
  EXPECT_EQ(counters.errors, 0u);

  EndSession();
}

}  // namespace
}  // namespace ratimo::test
