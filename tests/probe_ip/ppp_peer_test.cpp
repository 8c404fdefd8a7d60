// The whole probe path: PPPoE and PPP to pppd in the user-mode-linux concentrator, then the
// probe's own TCP/IP on the session, resolving a name at the guest's dnsmasq, fetching a page
// with its pictures from the guest's lighttpd and posting a report. Needs root.
#include <gtest/gtest.h>

#include <fstream>

#include "probe/http/http_client.h"
#include "tests/probe/probe_session_fixture.h"
#include "tests/probe_ip/packets.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;

using PppPeer = ProbeSessionTest;

TEST_F(PppPeer, ResolveDownloadAndPostOverTheProbesOwnSession) {
  const fs::path docroot = outputDir() / "www", download = outputDir() / "download";
  fs::create_directories(docroot / "upload");
  fs::create_directories(download);
  std::ofstream(docroot / "index.htm") << "<html><img src=\"a.gif\"><img src=\"b.gif\"><img src=\"a.gif\"></html>";
  std::ofstream(docroot / "a.gif") << "GIF89a first";
  std::ofstream(docroot / "b.gif") << "GIF89a second";
  std::ofstream(docroot / "upload" / "report.htm") << "angekommen";

  ASSERT_NO_FATAL_FAILURE(StartSession(docroot));
  EXPECT_EQ(probe::DnsLookup(stack(), "www.test"), probe::test::Address("10.64.0.1"));

  {
    probe::http::HttpClient client(stack());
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
  const auto posts = isp().posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "code=K0000\r\n<report/>");

  EndSession();
}

}  // namespace
}  // namespace ratimo::test
