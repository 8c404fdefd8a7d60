// The whole probe path: PPPoE and PPP to pppd in the user-mode-linux concentrator, then the
// probe's own TCP/IP on the session, resolving a name at the guest's dnsmasq, fetching a page
// with its pictures from the guest's lighttpd and posting a report. Needs root.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/api/probe_library.h"
#include "probe/http/http_client.h"
#include "probe/ip/dns_lookup.h"
#include "tests/probe/event_log.h"
#include "tests/probe/ip_session_support.h"
#include "tests/probe/login_config.h"
#include "tests/probe_ip/packets.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;

using PppPeer = rig::RigTest;

TEST_F(PppPeer, ResolveDownloadAndPostOverTheProbesOwnSession) {
  const fs::path docroot = outputDir() / "www", download = outputDir() / "download";
  fs::create_directories(docroot / "upload");
  fs::create_directories(download);
  std::ofstream(docroot / "index.htm") << "<html><img src=\"a.gif\"><img src=\"b.gif\"><img src=\"a.gif\"></html>";
  std::ofstream(docroot / "a.gif") << "GIF89a first";
  std::ofstream(docroot / "b.gif") << "GIF89a second";
  std::ofstream(docroot / "upload" / "report.htm") << "angekommen";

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
  ASSERT_NO_FATAL_FAILURE(LogInAsAlice(library, record));

  probe::IpStack stack;
  SessionSender sender(library.Engine());
  library.Engine().SetIpInput([&stack](std::span<const std::uint8_t> datagram) { stack.Input(datagram); });
  ASSERT_EQ(stack.Init({Reported(PPP_ADDRESS_LOCAL), 0xFFFFFFFF, Reported(PPP_ADDRESS_PEER),
                        Reported(PPP_ADDRESS_PRIMARY_DNS), Reported(PPP_ADDRESS_SECONDARY_DNS)},
                       sender),
            1);

  // The first datagrams can be lost while the guest's ppp0 comes up: ask again like a client.
  std::optional<std::uint32_t> address;
  for (int attempt = 0; attempt < 3 && !address; ++attempt) address = probe::DnsLookup(stack, "www.test");
  EXPECT_EQ(address, probe::test::Address("10.64.0.1"));

  {
    probe::http::HttpClient client(stack);
    FinalStatus page;
    ASSERT_EQ(client.Download("http://www.test/index.htm", "LineProbe3", download, page.Callback()), 0);
    EXPECT_EQ(page.Wait(), HTTP_STATUS_FINISHED);
    for (const char* file : {"index.htm", "a.gif", "b.gif"}) EXPECT_EQ(Read(download / file), Read(docroot / file)) << file;

    FinalStatus post;
    ASSERT_EQ(client.Post("http://www.test/upload/report.htm", "code=K0000", "<report/>", "LineProbe3", download,
                          post.Callback()),
              0);
    EXPECT_EQ(post.Wait(), HTTP_STATUS_FINISHED);
    EXPECT_EQ(Read(download / "report.htm"), "angekommen");
  }
  const auto posts = isp.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "code=K0000\r\n<report/>");

  stack.Deinit();
  library.Engine().SetIpInput(nullptr);
  EXPECT_EQ(library.PppDeinit(), 0);
  EXPECT_EQ(library.PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr), 0);
  library.CheckDeInit();
}

}  // namespace
}  // namespace ratimo::test
