// The IP test of the exported interface against pppd in the user-mode-linux concentrator: the
// calls in the wizard's order (adapter, discovery, session, login, init_ip, a page with its
// pictures fetched by host name, a report posted, deinit_ip), the refusals around them, and
// the lineprobe command's get and post. Needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lineprobe3.h"
#include "tests/probe/event_log.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::test {
namespace {

namespace fs = std::filesystem;

// A private folder that is gone after the test, whatever happened.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "lineprobe-ip-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The library stores documents in the current folder; the test's own is restored afterwards.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }

 private:
  fs::path previous_;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every status one transfer reported; the context must come back as the pointer it was.
class StatusLog {
 public:
  static void Callback(std::intptr_t context, int status) {
    auto* self = reinterpret_cast<StatusLog*>(context);
    std::lock_guard lock(self->mutex_);
    self->seen_.push_back(status);
    self->changed_.notify_all();
  }
  // A caller that takes the stack down from the callback itself, on the stack's own thread.
  static void DeinitOnFinal(std::intptr_t context, int status) {
    Callback(context, status);
    if ((status & 0xFFFF) != HTTP_STATUS_CONNECTED && (status & 0xFFFF) != HTTP_STATUS_PROGRESS) {
      EXPECT_EQ(deinit_ip(), 0);
    }
  }
  std::intptr_t Context() { return reinterpret_cast<std::intptr_t>(this); }
  // The first status that is neither "connected" nor progress.
  std::optional<int> Final() {
    std::unique_lock lock(mutex_);
    std::optional<int> final;
    changed_.wait_for(lock, std::chrono::seconds(120), [&] { return (final = FinalLocked()).has_value(); });
    return final;
  }
  std::vector<int> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::optional<int> FinalLocked() const {
    for (int status : seen_)
      if ((status & 0xFFFF) != HTTP_STATUS_CONNECTED && (status & 0xFFFF) != HTTP_STATUS_PROGRESS) return status;
    return std::nullopt;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> seen_;
};

// Exactly one final status, after "connected" and any progress values.
void ExpectOneFinal(const std::vector<int>& seen, int final) {
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), HTTP_STATUS_CONNECTED);
  EXPECT_EQ(seen.back(), final);
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    const int kind = seen[i] & 0xFFFF;
    EXPECT_TRUE(kind == HTTP_STATUS_CONNECTED || kind == HTTP_STATUS_PROGRESS) << std::hex << seen[i];
    if (kind == HTTP_STATUS_PROGRESS) {
      EXPECT_LE(seen[i] >> 16, 100);
    }
  }
}

std::uint32_t Reported(int detail) {
  for (const Seen& seen : Events())
    if (seen.event == PPP_EVENT_ADDRESS && seen.detail == detail) {
      std::uint32_t address;
      std::memcpy(&address, seen.text.data(), 4);
      return address;
    }
  return 0;
}

// The line of the web server's access log that holds `request`, once the server has written it
// (empty when it never did).
std::string AccessLogLine(const fs::path& log, const std::string& request) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::istringstream lines(Read(log));
    for (std::string line; std::getline(lines, line);)
      if (line.find(request) != std::string::npos) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return "";
}

void Configure(std::uint32_t code, std::uint32_t size = 0, const void* payload = nullptr) {
  const PppConfigRequest request{code, size, payload};
  EXPECT_EQ(PPPConfig(&request), 0) << std::hex << code;
}

// The test site: a page with three pictures, one named twice, and an answer for the report.
void WriteSite(const fs::path& docroot) {
  fs::create_directories(docroot / "upload");
  std::ofstream(docroot / "index.htm")
      << "<html><body background=\"back.gif\"><img src=\"a.gif\"><img src=\"b.gif\"><img src=\"a.gif\"></body></html>";
  std::ofstream(docroot / "a.gif") << "GIF89a first";
  std::ofstream(docroot / "b.gif") << std::string(200000, 'b');  // several segments, progress values
  std::ofstream(docroot / "back.gif") << "GIF89a back";
  std::ofstream(docroot / "upload" / "report.htm") << "angekommen";
}

struct CommandResult {
  int status;
  std::string output;
};

// Runs the lineprobe command in `folder`, in the calling thread's namespace.
CommandResult Lineprobe(const fs::path& folder, const std::string& args) {
  const std::string command = "cd '" + folder.string() + "' && " + LINEPROBE_PATH + " " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class IpExports : public rig::RigTest {
 protected:
  // The concentrator with PAP for alice, the name www.test and the test site.
  rig::PppPeer StartPeer(const fs::path& docroot) {
    WriteSite(docroot);
    auto near = rig().netns("near");
    auto far = rig().netns("far");
    rig().veth(near, "eth0", far, "eth0");
    auto isp = rig().pppPeer("isp", far, "eth0",
                             {"--service", "internet", "--auth", "pap", "--account", "alice:secret", "--host",
                              "www.test=10.64.0.1", "--docroot", docroot.string()});
    in_.emplace(near);
    return isp;
  }
  void TearDown() override {
    in_.reset();
    RigTest::TearDown();
  }

 private:
  std::optional<rig::Netns::Scope> in_;
};

TEST_F(IpExports, WizardOrderFetchesThePageByNamePostsTheReportAndRefusesOutOfOrderCalls) {
  ScratchFolder docroot, download;
  auto isp = StartPeer(docroot.path());
  CurrentFolder cwd(download.path());
  ClearEvents();

  // Before any stack: refused at once, without a callback; taking it down is harmless.
  StatusLog early;
  EXPECT_EQ(download_url("http://10.64.0.1/index.htm", &StatusLog::Callback, early.Context()), HTTP_RESULT_NOT_STARTED);
  EXPECT_EQ(download_url("http://www.test/index.htm", &StatusLog::Callback, early.Context()), HTTP_RESULT_NOT_RESOLVED);
  EXPECT_EQ(
      post_testreport("http://10.64.0.1/upload/report.htm", nullptr, "<r/>", &StatusLog::Callback, early.Context()),
      HTTP_RESULT_NOT_STARTED);
  http_abort();
  EXPECT_EQ(deinit_ip(), 0);
  EXPECT_EQ(deinit_ip(), 0);

  char description[80];
  ASSERT_EQ(DSL2CheckInit(nullptr, "eth0", description, sizeof description), 0);
  PadxRecord record{};
  for (int attempt = 0; attempt < 3 && record.code != PADX_CODE_PADO; ++attempt) {
    record.code = 1;
    ASSERT_EQ(DSL2PADxTest(&record, PADX_CODE_PADI, "internet", nullptr), 0);
  }
  ASSERT_EQ(record.code, static_cast<std::uint32_t>(PADX_CODE_PADO)) << "no offer";
  record.code = 1;
  ASSERT_EQ(DSL2PADxTest(&record, PADX_CODE_PADR, "internet", nullptr), 0);
  ASSERT_NE(record.sessionId, 0);

  ASSERT_EQ(PPPInit(Record), PPP_RESULT_OK);
  PapUserRecord account{};
  std::strcpy(account.user, "alice");
  std::strcpy(account.password, "secret");
  const std::uint32_t mru = 1492;
  Configure(PPP_CONFIG_WANT_PAP);
  Configure(PPP_CONFIG_PAP_USER, sizeof account, &account);
  Configure(PPP_CONFIG_MRU, sizeof mru, &mru);
  Configure(PPP_CONFIG_IP_ADDRESS);
  Configure(PPP_CONFIG_PRIMARY_DNS);
  Configure(PPP_CONFIG_SECONDARY_DNS);
  ASSERT_EQ(PPPRunTest(&record), PPP_RESULT_OK);

  // As the wizard: the host mask, the peer as gateway. A second init_ip rebuilds the stack.
  const std::uint32_t own = Reported(PPP_ADDRESS_LOCAL), peer = Reported(PPP_ADDRESS_PEER),
                      dns1 = Reported(PPP_ADDRESS_PRIMARY_DNS), dns2 = Reported(PPP_ADDRESS_SECONDARY_DNS);
  ASSERT_NE(dns1, 0u);
  EXPECT_EQ(init_ip(own, 0xFFFFFFFF, peer, dns1, dns2), 1);
  EXPECT_EQ(init_ip(own, 0xFFFFFFFF, peer, dns1, dns2), 1);
  // 1 to 255 characters; a refused text leaves the agent as it was, which the server then sees.
  EXPECT_EQ(http_set_user_agent(std::string(HTTP_USER_AGENT_LIMIT, 'a').c_str()), HTTP_USER_AGENT_LIMIT + 1);
  EXPECT_EQ(http_set_user_agent("Orvel Ratimo 1.2.3"), 19);
  EXPECT_EQ(http_set_user_agent(std::string(HTTP_USER_AGENT_LIMIT + 1, 'x').c_str()), 0);
  EXPECT_EQ(http_set_user_agent(""), 0);
  EXPECT_EQ(http_set_user_agent(nullptr), 0);

  // www.test is resolved at the guest's dnsmasq over the probe's own session.
  StatusLog page;
  ASSERT_EQ(download_url("http://www.test/index.htm", &StatusLog::Callback, page.Context()), HTTP_RESULT_STARTED);
  EXPECT_EQ(page.Final(), HTTP_STATUS_FINISHED);
  ExpectOneFinal(page.Seen(), HTTP_STATUS_FINISHED);
  for (const char* file : {"index.htm", "a.gif", "b.gif", "back.gif"})
    EXPECT_EQ(Read(download.path() / file), Read(docroot.path() / file)) << file;
  const std::string pageRequest = AccessLogLine(rig().folder() / "isp" / "lighttpd-access.log", "GET /index.htm ");
  EXPECT_NE(pageRequest.find("\"Orvel Ratimo 1.2.3\""), std::string::npos) << pageRequest;

  StatusLog missing;
  ASSERT_EQ(download_url("http://www.test/nothing.htm", &StatusLog::Callback, missing.Context()), HTTP_RESULT_STARTED);
  EXPECT_EQ(missing.Final(), HTTP_STATUS_FAILED);
  ExpectOneFinal(missing.Seen(), HTTP_STATUS_FAILED);
  EXPECT_FALSE(fs::exists(download.path() / "nothing.htm"));

  StatusLog report;
  ASSERT_EQ(post_testreport("http://www.test/upload/report.htm", "K0000", "<report>ü</report>",
                            &StatusLog::DeinitOnFinal, report.Context()),
            HTTP_RESULT_STARTED);
  EXPECT_EQ(report.Final(), HTTP_STATUS_FINISHED);
  EXPECT_EQ(Read(download.path() / "report.htm"), "angekommen");
  const auto posts = isp.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "K0000\r\n<report>ü</report>");

  // The callback took the stack down already; doing it again collects its thread.
  EXPECT_EQ(deinit_ip(), 0);
  EXPECT_EQ(deinit_ip(), 0);
  StatusLog late;
  EXPECT_EQ(download_url("http://10.64.0.1/index.htm", &StatusLog::Callback, late.Context()), HTTP_RESULT_NOT_STARTED);
  EXPECT_TRUE(early.Seen().empty());
  EXPECT_TRUE(late.Seen().empty());

  EXPECT_EQ(PPPDeinit(), 0);
  EXPECT_EQ(DSL2PADxTest(&record, PADX_CODE_PADT, nullptr, nullptr), 0);
  EXPECT_NE(DSL2CheckDeInit(), 0);
}

TEST_F(IpExports, LineprobeGetAndPostReportWhatTheyStored) {
  ScratchFolder docroot, download;
  auto isp = StartPeer(docroot.path());
  const std::string account = " --user alice --password secret --service internet --json";

  const auto get = Lineprobe(download.path(), "get eth0 http://www.test/index.htm --dir . " + account);
  EXPECT_EQ(get.status, 0) << get.output;
  const auto bytes = Read(docroot.path() / "index.htm").size() + 12 + 200000 + 11;
  EXPECT_EQ(get.output, "{\"result\":\"ok\",\"status\":0,\"files\":[\"a.gif\",\"b.gif\",\"back.gif\",\"index.htm\"],"
                        "\"bytes\":" + std::to_string(bytes) + "}\n");
  EXPECT_EQ(Read(download.path() / "b.gif"), Read(docroot.path() / "b.gif"));

  const fs::path body = download.path() / "body.xml";
  std::ofstream(body) << "<report code=\"K0000\"/>";
  const auto post = Lineprobe(download.path(),
                              "post eth0 http://www.test/upload/report.htm --file body.xml --prefix K0000" + account);
  EXPECT_EQ(post.status, 0) << post.output;
  EXPECT_EQ(post.output, "{\"result\":\"ok\",\"status\":0,\"files\":[\"report.htm\"],\"bytes\":10}\n");
  const auto posts = isp.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "K0000\r\n<report code=\"K0000\"/>");

  // A page the server does not have: the command fails and says which status ended it.
  const auto missing = Lineprobe(download.path(), "get eth0 http://www.test/nothing.htm" + account);
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("{\"result\":\"http-failed\",\"status\":32769,"), std::string::npos)
      << missing.output;
}

}  // namespace
}  // namespace ratimo::test
