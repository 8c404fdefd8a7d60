// The stack and the HTTP client against real servers behind a TUN device: dnsmasq and
// lighttpd from the rig, and a scripted server for trickling, stalling, chunked and hostile
// pages. Needs root (namespaces, TUN).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <random>
#include <sstream>

#include "probe/http/http_client.h"
#include "probe/ip/dns_lookup.h"
#include "probe/ip/dns_message.h"
#include "tests/probe_ip/scripted_server.h"
#include "tests/probe_ip/tun_link.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::probe {
namespace {

namespace fs = std::filesystem;
using http::HttpClient;

constexpr char kAgent[] = "LineProbe3 test";
// Passed to HttpClient. The trickle's 250 ms gaps stay under it while its roughly 4 s total
// exceeds it, and the stalled server's silence outlasts it.
constexpr std::chrono::milliseconds kTestIdleLimit{1500};

std::uint32_t Ip(const char* dotted) { return inet_addr(dotted); }

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsFinal(int value) {
  // The low 16 bits carry the status kind; higher bits carry more, such as 100 in 100 << 16 for a
  // progress status. Every kind other than connected and progress counts as final.
  return (value & 0xFFFF) != HTTP_STATUS_CONNECTED && (value & 0xFFFF) != HTTP_STATUS_PROGRESS;
}

// Every status a transfer reported, and a wait for its final one.
class Statuses {
 public:
  HttpClient::StatusCallback Callback() {
    // Appends under the lock and wakes every waiter, so the callback can run on any thread.
    return [this](int value) {
      std::lock_guard lock(mutex_);
      all_.push_back(value);
      changed_.notify_all();
    };
  }
  std::optional<int> Final() {
    std::unique_lock lock(mutex_);
    // Waits up to 90 s for a final status and returns the first one, or nullopt on timeout, so a
    // test that expects FINISHED fails instead of hanging.
    changed_.wait_for(lock, std::chrono::seconds(90), [&] { return std::any_of(all_.begin(), all_.end(), IsFinal); });
    const auto found = std::find_if(all_.begin(), all_.end(), IsFinal);
    return found == all_.end() ? std::nullopt : std::optional<int>(*found);
  }
  std::vector<int> All() {
    std::lock_guard lock(mutex_);
    return all_;
  }
  // Waits until `count` statuses came; false when they did not within a long while.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // For example, WaitFor(2) holds once a connected status and one more have arrived.
    return changed_.wait_for(lock, std::chrono::seconds(90), [&] { return all_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> all_;
};

class TunPeer : public rig::RigTest {
 protected:
  void SetUp() override {
    docroot_ = outputDir() / "www";
    download_ = outputDir() / "download";
    fs::create_directories(docroot_ / "sub");
    fs::remove_all(download_);  // what an earlier run stored must not pass for this run's
    fs::create_directories(download_);
    std::ofstream(docroot_ / "index.htm")
        << "<html><body background=\"bg.gif\"><img src=\"a.gif\"> <img SRC=\"b.gif\"> <img src=\"a.gif\"></body></html>";
    for (const char* picture : {"a.gif", "b.gif", "bg.gif"}) std::ofstream(docroot_ / picture) << "GIF89a " << picture;
    fs::create_directories(docroot_ / "upload");
    std::ofstream(docroot_ / "upload" / "report.htm") << "<html>danke</html>";

    lan_ = std::make_unique<rig::Netns>(rig().netns("lan"));
    rig().tun(*lan_, "tun0", "10.77.0.1", "10.77.0.2");
    rig().dnsHttp("web", *lan_, "10.77.0.1", docroot_, {"www.test=10.77.0.1"});
    // A second resolver for the records the rig's does not make: CNAME, no A record, NXDOMAIN.
    rig().address(*lan_, "lo", "10.77.1.1/32");
    rig().call({"spawn", "names", lan_->name(), "dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                "--no-resolv", "--no-hosts", "--bind-interfaces", "--listen-address=10.77.1.1", "--port=53",
                "--user=root", "--pid-file=", "--local=/test/", "--host-record=www.test,10.77.0.1",
                "--cname=alias.test,www.test", "--host-record=v6only.test,fd00::1"});
    // Waiting here keeps the first lookup of a test from reaching a resolver that is not yet
    // listening.
    WaitForResolver("10.77.1.1");
    server_ = std::make_unique<test::ScriptedServer>(*lan_, "10.77.0.1", 8080);
    // The TUN device is opened and seen up before Init, so the stack's first datagrams are not
    // dropped by the kernel's queue.
    link_ = std::make_unique<test::TunLink>(test::OpenTunWhenUp(*lan_, "tun0"), stack_);
    // Init returns 1 on success. Because the lookups below need the CNAME and NXDOMAIN records,
    // the stack resolves at 10.77.1.1.
    ASSERT_EQ(stack_.Init({Ip("10.77.0.2"), Ip("255.255.255.255"), Ip("10.77.0.1"), Ip("10.77.1.1"), Ip("10.77.0.1")},
                          *link_),
              1);
    client_ = std::make_unique<HttpClient>(stack_, kTestIdleLimit);
  }

  void TearDown() override {
    // Teardown runs in order: the client before Deinit, Deinit before the link it sends through,
    // and the link before the server and the namespace.
    client_.reset();
    stack_.Deinit();
    link_.reset();
    server_.reset();
    RigTest::TearDown();
  }

  // Asks through the kernel from inside the namespace until the resolver answers.
  void WaitForResolver(const char* address) {
    auto in = lan_->enter();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(53);
    inet_pton(AF_INET, address, &to.sin_addr);
    const auto query = dns::EncodeQuery("www.test", dns::kQueryId);
    bool answered = false;
    // Sends the query again on each attempt, up to 300 times with 100 ms waits (about 30 s),
    // because a query sent before dnsmasq binds is lost.
    for (int attempt = 0; attempt < 300 && !answered; ++attempt) {
      sendto(fd, query->data(), query->size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      pollfd p{fd, POLLIN, 0};
      answered = poll(&p, 1, 100) == 1;
    }
    close(fd);
    ASSERT_TRUE(answered) << "dnsmasq on " << address << " does not answer";
  }

  // 0 stands for every failed lookup.
  std::uint32_t Lookup(const std::string& name) { return DnsLookup(stack_, name).value_or(0); }

  fs::path docroot_, download_;
  std::unique_ptr<rig::Netns> lan_;
  std::unique_ptr<test::ScriptedServer> server_;
  IpStack stack_;
  std::unique_ptr<test::TunLink> link_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(TunPeer, ResolvesThroughDnsmasq) {
  EXPECT_EQ(Lookup("www.test"), Ip("10.77.0.1"));
  EXPECT_EQ(Lookup("alias.test"), Ip("10.77.0.1")) << "CNAME, then the A record";
  EXPECT_EQ(Lookup("nothere.test"), 0u) << "NXDOMAIN";
  EXPECT_EQ(Lookup("v6only.test"), 0u) << "an answer without an A record";
  // A 64-character label exceeds DNS's 63-byte limit. Download reports it at once as
  // HTTP_RESULT_NOT_RESOLVED.
  EXPECT_EQ(Lookup(std::string(64, 'a') + ".test"), 0u) << "a 64-character label";
  EXPECT_EQ(client_->Download(("http://" + std::string(64, 'a') + ".test/").c_str(), kAgent, download_, nullptr),
            HTTP_RESULT_NOT_RESOLVED);
}

TEST_F(TunPeer, PageWithPicturesOverOneConnection) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://www.test/index.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  for (const char* file : {"index.htm", "a.gif", "b.gif", "bg.gif"})
    EXPECT_EQ(Read(download_ / file), Read(docroot_ / file)) << file;
  EXPECT_EQ(link_->Syns(), 1u) << "one persistent connection";
  // Expects four requests: index.htm, then a.gif, b.gif and bg.gif, with a.gif asked for once. The
  // four progress statuses at 100 match them.
  EXPECT_EQ(link_->Requests(), 4u) << "the page and three pictures, the one named twice once";
  const auto all = statuses.All();
  EXPECT_EQ(all.front(), HTTP_STATUS_CONNECTED);
  EXPECT_EQ(std::count(all.begin(), all.end(), 100 << 16 | HTTP_STATUS_PROGRESS), 4);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), IsFinal), 1);
}

// The stored page opened from the download folder finds its pictures where its relative links
// point; a folder of the download replaced by a symbolic link ends the transfer instead.
TEST_F(TunPeer, PicturesInSubfoldersKeepThePagesLinksWorking) {
  const fs::path site = docroot_ / "site";
  fs::create_directories(site / "img" / "deep");
  const std::string page =
      "<html><body background=\"img/deep/bg.gif\"><img src=\"img/a.gif\"><img src=\"top.gif\"></body></html>";
  std::ofstream(site / "page.htm") << page;
  for (const char* picture : {"img/deep/bg.gif", "img/a.gif", "top.gif"})
    std::ofstream(site / picture) << "GIF89a " << picture;

  Statuses statuses;
  ASSERT_EQ(client_->Download("http://www.test/site/page.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  EXPECT_EQ(Read(download_ / "page.htm"), page);
  for (const char* picture : {"img/deep/bg.gif", "img/a.gif", "top.gif"})
    EXPECT_EQ(Read(download_ / picture), Read(site / picture)) << picture;

  const fs::path elsewhere = outputDir() / "elsewhere";
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  fs::remove_all(download_ / "img");
  // Replaces the stored img folder with a symbolic link to a folder outside. The second download
  // must fail and leave that folder empty.
  fs::create_directory_symlink(elsewhere, download_ / "img");
  Statuses planted;
  ASSERT_EQ(client_->Download("http://www.test/site/page.htm", kAgent, download_, planted.Callback()), 0);
  EXPECT_EQ(planted.Final(), HTTP_STATUS_FAILED);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(TunPeer, HostOnlyUrlFetchesIndex) {
  Statuses statuses;
  // Has no scheme and no path, yet must store index.htm.
  ASSERT_EQ(client_->Download("www.test", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  EXPECT_EQ(Read(download_ / "index.htm"), Read(docroot_ / "index.htm"));
}

TEST_F(TunPeer, NotFoundIsStoredAsErrorPage) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1/missing.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FAILED);
  // The 404 answer is stored as error.htm, never under the requested name.
  EXPECT_NE(Read(download_ / "error.htm").find("404"), std::string::npos);
  EXPECT_FALSE(fs::exists(download_ / "missing.htm"));
}

TEST_F(TunPeer, LargeFileArrivesByteForByte) {
  // Uses 20 MiB of pseudo-random bytes with a fixed seed. The == inside EXPECT_TRUE keeps a
  // failure from printing 20 MiB.
  std::string big(20 << 20, '\0');
  std::mt19937_64 random(8);
  for (auto& c : big) c = static_cast<char>(random());
  std::ofstream(docroot_ / "big.bin", std::ios::binary) << big;
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://www.test/big.bin", kAgent, download_, statuses.Callback()), 0);
  ASSERT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  EXPECT_TRUE(Read(download_ / "big.bin") == big);
  const auto all = statuses.All();
  // The status just before the final one is progress at 100.
  EXPECT_EQ(all[all.size() - 2], 100 << 16 | HTTP_STATUS_PROGRESS);
}

TEST_F(TunPeer, PostIsStoredByteForByte) {
  const std::string xml = "<?xml version=\"1.0\"?><report code=\"K1234\">Gr\xc3\xbc\xc3\x9f""e &amp; mehr</report>";
  Statuses statuses;
  ASSERT_EQ(client_->Post("http://www.test/upload/report.htm", "code=K1234", xml.c_str(), kAgent, download_,
                          statuses.Callback()),
            0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  const auto posts = rig().posts("web");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/upload/report.htm");
  // The server receives the form line, CR LF, then the XML, including its UTF-8 bytes, unchanged.
  EXPECT_EQ(posts[0].body, "code=K1234\r\n" + xml);
  EXPECT_EQ(Read(download_ / "report.htm"), "<html>danke</html>") << "the answer, chunked or not";

  // Without form data or XML, and with a target path that ends in "/", Post returns
  // HTTP_RESULT_BAD_URL.
  EXPECT_EQ(client_->Post("http://www.test/upload/", nullptr, nullptr, kAgent, download_, nullptr),
            HTTP_RESULT_BAD_URL);
}

TEST_F(TunPeer, TrickleLongerThanTheIdleLimitCompletes) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/trickle.bin", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED) << "idleness counts from the last byte, not the connection's start";
  EXPECT_EQ(Read(download_ / "trickle.bin"), test::ScriptedServer::Body("/trickle.bin"));
}

TEST_F(TunPeer, StalledServerTimesOut) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/stall.bin", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_TIMED_OUT);
  // The 100 bytes that did arrive are still stored before the timeout ends the transfer.
  EXPECT_EQ(Read(download_ / "stall.bin"), std::string(100, 's'));
}

TEST_F(TunPeer, AbortEndsAStalledTransfer) {
  Statuses statuses;
  auto callback = statuses.Callback();
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/stall.bin", kAgent, download_,
                              [&](int value) {
                                callback(value);
                                // Abort is called from inside the status callback on the first
                                // progress status, and the transfer still ends as ABORTED.
                                if ((value & 0xFFFF) == HTTP_STATUS_PROGRESS) client_->Abort();
                              }),
            0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_ABORTED);
}

TEST_F(TunPeer, ChunkedAndUnknownLengthPagesEndTheirConnection) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/chunked.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  EXPECT_EQ(Read(download_ / "chunked.htm"), test::ScriptedServer::Body("/chunked.htm"));
  EXPECT_EQ(Read(download_ / "a.gif"), test::ScriptedServer::Body("/a.gif"));

  Statuses second;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/nolength.htm", kAgent, download_, second.Callback()), 0);
  EXPECT_EQ(second.Final(), HTTP_STATUS_FINISHED);
  EXPECT_EQ(Read(download_ / "nolength.htm"), test::ScriptedServer::Body("/nolength.htm"));
  EXPECT_EQ(Read(download_ / "b.gif"), test::ScriptedServer::Body("/b.gif"));
  // Expects four connections, one for each of chunked.htm, a.gif, nolength.htm and b.gif.
  EXPECT_EQ(server_->Connections(), 4u) << "each page's link on a new connection";
}

TEST_F(TunPeer, LinkLoopsEnd) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/loop1.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  // loop1 links loop2 and itself, and loop2 links loop1, yet each page is requested exactly once.
  EXPECT_EQ(server_->Targets(), (std::vector<std::string>{"/loop1.htm", "/loop2.htm"}));
}

TEST_F(TunPeer, HostileLinkNamesStayInTheDownloadFolder) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/names.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FINISHED);
  auto targets = server_->Targets();
  std::sort(targets.begin(), targets.end());
  // Only /names.htm and /sub/x.gif reach the server. The climbing, absolute, CR LF, other-host and
  // sub/../../ links are never requested.
  EXPECT_EQ(targets, (std::vector<std::string>{"/names.htm", "/sub/x.gif"}));
  std::vector<std::string> files;
  // Walks all of outputDir while skipping docroot's own folders, so any file written outside
  // download would show up here.
  for (const auto& entry : fs::recursive_directory_iterator(outputDir()))
    if (entry.is_regular_file() && entry.path().parent_path() != docroot_ && entry.path().parent_path() != docroot_ / "sub" &&
        entry.path().parent_path() != docroot_ / "upload")
      files.push_back(entry.path().lexically_relative(outputDir()).string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"download/names.htm", "download/sub/x.gif"}));
}

TEST_F(TunPeer, RefusedConnectionFails) {
  Statuses statuses;
  // Nothing listens on port 81, so the connection is refused.
  ASSERT_EQ(client_->Download("http://10.77.0.1:81/x.htm", kAgent, download_, statuses.Callback()), 0);
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FAILED);
  EXPECT_EQ(statuses.All().size(), 1u) << "no connection, so no status 1";
}

TEST_F(TunPeer, DeinitEndsARunningTransferOnce) {
  Statuses statuses;
  ASSERT_EQ(client_->Download("http://10.77.0.1:8080/stall.bin", kAgent, download_, statuses.Callback()), 0);
  // Two statuses show that the stalled transfer is under way before Deinit cuts it off.
  ASSERT_TRUE(statuses.WaitFor(2)) << "the stalled transfer never reported its connection: "
                                   << ::testing::PrintToString(statuses.All());
  stack_.Deinit();
  EXPECT_EQ(statuses.Final(), HTTP_STATUS_FAILED);
  const auto all = statuses.All();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), IsFinal), 1);
  // After Deinit, Download refuses to start with HTTP_RESULT_NOT_STARTED.
  EXPECT_EQ(client_->Download("http://10.77.0.1/index.htm", kAgent, download_, nullptr), HTTP_RESULT_NOT_STARTED);
}

}  // namespace
}  // namespace ratimo::probe
