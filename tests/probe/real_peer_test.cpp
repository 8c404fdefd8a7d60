// The probe against real peers of the test rig: Debian's pppoe-server for discovery, and
// pppd in a user-mode-linux guest for PPP. Needs root.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/api/probe_library.h"
#include "tests/probe/event_log.h"
#include "tests/probe/login_config.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::test {
namespace {

using rig::Netns;
using rig::RigTest;

// Uses the tag's length, so the value needs no terminating zero.
std::string Text(const PadxTag& tag) { return std::string(reinterpret_cast<const char*>(tag.value), tag.length); }

// Shared with the discovery callback, which the library calls from its own thread; SetUp empties
// them before each test.
std::mutex offersMutex;
std::vector<std::string> offerNames;
std::vector<std::uint32_t> codesSeen;

void TakeFrame(PadxRecord* record) {
  std::lock_guard lock(offersMutex);
  codesSeen.push_back(record->code);
  if (record->code == PADX_CODE_PADO) offerNames.push_back(Text(record->acName));
}

// A PADI, repeated like the wizard repeats it when a first one finds no concentrator (a peer
// that has only just started may miss it); true once an offer came.
bool Discover(probe::ProbeLibrary& probe, PadxRecord& record, const char* service, std::uint32_t replies) {
  // PadxTest reads `code` as the number of replies to wait for and leaves the received frame's
  // code in it, so it is reset before every try. An error return ends the attempts at once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    record.code = replies;
    if (probe.PadxTest(&record, PADX_CODE_PADI, service, nullptr) != 0) return false;
    if (record.code == PADX_CODE_PADO) return true;
  }
  return false;
}

struct CommandResult {
  int status;
  std::string output;
};

// Runs the lineprobe command in the calling thread's namespace.
CommandResult Lineprobe(const std::string& args) {
  // stderr is discarded, so `output` holds only stdout.
  const std::string command = std::string(LINEPROBE_PATH) + " " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = ::pclose(pipe);
  // The exit status, or -1 when the command did not exit normally.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class RealPeer : public RigTest {
 protected:
  // The probe's namespace "near" and the peer's "far", joined by a veth pair named eth0 on both.
  std::pair<Netns, Netns> Segment() {
    auto near = rig().netns("near");
    auto far = rig().netns("far");
    rig().veth(near, "eth0", far, "eth0");
    return {near, far};
  }
  // The probe's namespace on a bridge with two concentrators, "First" and "Second", each
  // started with `options` besides its name.
  Netns TwoConcentrators(const rig::Options& options) {
    auto client = rig().netns("client");
    auto hub = rig().netns("hub");
    rig().veth(client, "eth0", hub, "p0");
    // Each concentrator gets its own namespace, joined to the hub on p1 and p2, and the bridge
    // ties them to the client's port p0.
    int port = 0;
    for (const char* name : {"First", "Second"}) {
      auto ac = rig().netns(name);
      const std::string bridgePort = "p" + std::to_string(++port);
      rig().veth(ac, "eth0", hub, bridgePort);
      // The name goes first and `options` are appended after it.
      rig::Options all = {"--ac", name};
      all.insert(all.end(), options.begin(), options.end());
      rig().concentrator(name, ac, "eth0", all);
    }
    rig().bridge(hub, "br0", {"p0", "p1", "p2"});
    return client;
  }
  void SetUp() override {
    {
      std::lock_guard lock(offersMutex);
      offerNames.clear();
      codesSeen.clear();
    }
    ClearEvents();
  }
  // The probe's library, opened on eth0 of `ns` (the caller's thread must be inside it).
  std::unique_ptr<probe::ProbeLibrary> OpenProbe(DiscoveryCallback callback = TakeFrame) {
    auto library = std::make_unique<probe::ProbeLibrary>(clock_, rawether::OpenPacketLink, true);
    char description[80];
    // CheckInit fills `description`, which must be the same "veth" that rawether reports for this
    // interface.
    EXPECT_EQ(library->CheckInit(callback, "eth0", description, sizeof description), 0);
    EXPECT_STREQ(description, "veth");
    return library;
  }
  SystemClock clock_;
};

TEST_F(RealPeer, OfferCarriesAcNameServicesAndCookie) {
  auto [near, far] = Segment();
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "internet", "--service", "video"});
  auto in = near.enter();
  auto probe = OpenProbe();
  PadxRecord record{};
  ASSERT_TRUE(Discover(*probe, record, nullptr, 1));
  EXPECT_EQ(Text(record.acName), "RigAC");
  std::vector<std::string> services;
  for (const auto& slot : record.serviceNames)
    if (slot.type == PADX_TAG_SERVICE_NAME) services.push_back(Text(slot));
  std::sort(services.begin(), services.end());
  EXPECT_EQ(services, (std::vector<std::string>{"internet", "video"}));
  EXPECT_EQ(record.acCookie.type, PADX_TAG_AC_COOKIE);
  // The cookie from the concentrator is expected to be 20 bytes long.
  EXPECT_EQ(record.acCookie.length, 20);
  // The Host-Uniq that came back is our MAC.
  const auto mac = rawether::InterfaceAddress("eth0");
  ASSERT_TRUE(mac);
  EXPECT_EQ(record.hostUniq.length, 6);
  EXPECT_EQ(0, std::memcmp(record.hostUniq.value, mac->data(), 6));
}

TEST_F(RealPeer, TwoConcentratorsWakeTheCallerAtTheSecondOffer) {
  auto in = TwoConcentrators({}).enter();
  {
    auto probe = OpenProbe();
    PadxRecord record{};
    // A code of 2 makes the call wait for a second offer. The names are sorted because the two
    // concentrators may answer in either order.
    record.code = 2;
    ASSERT_EQ(probe->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), 0);
    EXPECT_EQ(probe->CheckDeInit(), 1);
  }
  std::sort(offerNames.begin(), offerNames.end());
  EXPECT_EQ(offerNames, (std::vector<std::string>{"First", "Second"}));

  // The lineprobe command must list both offers and report a cookie.
  const auto listed = Lineprobe("discover eth0 --count 2 --json");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("\"result\":\"ok\""), std::string::npos) << listed.output;
  for (const char* name : {"\"ac_name\":\"First\"", "\"ac_name\":\"Second\"", "\"cookie\":true"})
    EXPECT_NE(listed.output.find(name), std::string::npos) << listed.output;
}

TEST_F(RealPeer, UnknownServiceIsRefusedAndAnEndedSessionSendsPadt) {
  auto [near, far] = Segment();
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "internet", "--sessions", "4"});
  auto in = near.enter();
  auto probe = OpenProbe();

  PadxRecord refused{};
  // The record keeps the offer's tags for the PADR that follows. An unknown service is answered
  // with a PADS carrying session 0 and a Service-Name-Error tag.
  ASSERT_TRUE(Discover(*probe, refused, nullptr, 0));
  ASSERT_EQ(probe->PadxTest(&refused, PADX_CODE_PADR, "nosuch", nullptr), 0);
  EXPECT_EQ(refused.code, static_cast<std::uint32_t>(PADX_CODE_PADS));
  EXPECT_EQ(refused.sessionId, 0);
  EXPECT_EQ(refused.error.type, PADX_TAG_SERVICE_NAME_ERROR);

  // On the host a session's pppd ends at once, and the server ends the session with a PADT.
  PadxRecord session{};
  ASSERT_TRUE(Discover(*probe, session, "internet", 0));
  ASSERT_EQ(probe->PadxTest(&session, PADX_CODE_PADR, "internet", nullptr), 0);
  ASSERT_NE(session.sessionId, 0);
  PadxRecord later{};
  later.code = 1;
  // Its result is ignored; the PADI only serves as a wait during which the callback can see the
  // PADT.
  probe->PadxTest(&later, PADX_CODE_PADI, "internet", nullptr);  // a wait long enough for the PADT
  std::lock_guard lock(offersMutex);
  EXPECT_NE(std::find(codesSeen.begin(), codesSeen.end(), static_cast<std::uint32_t>(PADX_CODE_PADT)), codesSeen.end());
}

// Sessions as a multisession test counts them from the discovery callback: offers kept per
// concentrator, a session opened by each PADS that grants one, closed by each PADT.
struct SessionCount {
  // `opened` only ever grows; `open` rises with each granting PADS and falls with each PADT.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<PadxRecord> offers;
  int opened = 0;
  int open = 0;
} sessions;

void CountSessions(PadxRecord* record) {
  std::lock_guard lock(sessions.mutex);
  if (record->code == PADX_CODE_PADO) sessions.offers.push_back(*record);
  // A PADS with session id 0 is a refusal and is not counted.
  if (record->code == PADX_CODE_PADS && record->sessionId != 0) ++sessions.opened, ++sessions.open;
  if (record->code == PADX_CODE_PADT) --sessions.open;
  sessions.changed.notify_all();
}

TEST_F(RealPeer, EverySessionsPadtReachesTheCallbackWhicheverRecordIsCurrent) {
  // Each session lasts until the test ends them all, so every PADT comes after the last PADR.
  const auto ending = outputDir() / "end-sessions";
  const auto program = outputDir() / "session.sh";
  // The temporary stream is closed at the end of this statement, before the permissions are set.
  // The script loops until the `ending` file exists.
  std::ofstream(program) << "#!/bin/sh\nwhile [ ! -e '" << ending.string() << "' ]; do sleep 0.1; done\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  auto in = TwoConcentrators({"--sessions", "4", "--session-program", program.string()}).enter();
  auto probe = OpenProbe(CountSessions);
  const auto offers = [] {
    std::lock_guard lock(sessions.mutex);
    return sessions.offers;
  };
  PadxRecord record{};
  // Up to three PADIs, stopping once both concentrators have offered.
  for (int attempt = 0; attempt < 3 && offers().size() < 2; ++attempt) {
    record.code = 2;
    ASSERT_EQ(probe->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_OK);
  }
  ASSERT_EQ(offers().size(), 2u);

  constexpr int kPasses = 3;
  // Three passes over the two offers make six PADRs, each with its own Host-Uniq text. The last
  // one leaves `record` holding the newest session.
  for (int pass = 1; pass <= kPasses; ++pass)
    for (const PadxRecord& offer : offers()) {
      record = offer;
      record.code = 1;
      const std::string hostUniq = "LineProbe MS " + std::to_string(pass) + "/" + std::to_string(kPasses);
      ASSERT_EQ(probe->PadxTest(&record, PADX_CODE_PADR, nullptr, hostUniq.c_str()), PADX_RESULT_OK);
    }
  const std::uint16_t lastSession = record.sessionId;
  std::unique_lock lock(sessions.mutex);
  ASSERT_EQ(sessions.opened, kPasses * 2);

  // Creating the file ends every session script. wait_for releases the mutex taken above, so the
  // callback can count the PADTs.
  std::ofstream{ending};
  EXPECT_TRUE(sessions.changed.wait_for(lock, std::chrono::seconds(60), [] { return sessions.open == 0; }))
      << sessions.open << " of " << sessions.opened << " sessions never reported closed";
  // The PADTs for the other sessions must reach the callback without changing the current record.
  EXPECT_EQ(record.sessionId, lastSession);
}

TEST_F(RealPeer, DiscoverWithoutAnyConcentratorSaysSo) {
  auto [near, far] = Segment();
  auto in = near.enter();
  const auto listed = Lineprobe("discover eth0 --json");
  // With no concentrator the command exits with 1 and an empty offer list.
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.output.find("\"result\":\"no-offer\",\"offers\":[]"), std::string::npos) << listed.output;
}

// Full logins against pppd.

// Discovery and PPP; the record stays in use by the library while the link is up.
// The authentications the probe allows, as the wizard's runs configure them.
struct Allowed {
  bool pap, chap;
};
constexpr Allowed kPap{true, false}, kChap{false, true}, kPapAndChap{true, true};

// -2 marks a discovery failure, so it cannot be mistaken for a PPP result; otherwise PppRunTest's
// result is returned.
int LogIn(probe::ProbeLibrary& probe, PadxRecord& record, const char* user, const char* password, Allowed allowed) {
  record = PadxRecord{};
  if (!Discover(probe, record, "internet", 1)) return -2;
  record.code = 1;
  if (probe.PadxTest(&record, PADX_CODE_PADR, "internet", nullptr) != 0 || record.sessionId == 0) return -2;
  ConfigureLogin(probe, Record, user, password, allowed.pap, allowed.chap);
  return probe.PppRunTest(&record);
}

// The four address bytes in the order written, as the string the address events carry.
std::string Ip(const char* dotted) {
  unsigned a, b, c, d;
  std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
  const char bytes[4] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
  return std::string(bytes, 4);
}

// Every one of `expected` is among the events seen.
void ExpectSeen(std::initializer_list<Seen> expected) {
  const auto all = Events();
  for (const Seen& one : expected)
    EXPECT_NE(std::find(all.begin(), all.end(), one), all.end()) << one.event << "/" << one.detail << " " << one.value;
}

TEST_F(RealPeer, PapLoginRejectsVjAndIpv6cpAndAnswersEchoes) {
  auto [near, far] = Segment();
  auto isp = rig().pppPeer("isp", far, "eth0",
                           {"--ac", "UmlAC", "--service", "internet", "--auth", "pap", "--account", "alice:secret",
                            "--dns", "10.64.0.53", "--lcp-echo", "1:3", "--pppd-option", "+ipv6"});
  auto in = near.enter();
  auto probe = OpenProbe();
  PadxRecord record;
  ASSERT_EQ(LogIn(*probe, record, "alice", "secret", kPap), PPP_RESULT_OK);
  ExpectSeen({{PPP_EVENT_LCP_OPTION, PPP_LCP_OPTION_AUTHENTICATION, PPP_PROTOCOL_PAP, ""},
              {PPP_EVENT_PHASE, PPP_PHASE_PAP_SUCCESS, 0, ""},
              {PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_RUN_SUCCEEDED, 0, ""}});

  isp.waitConsole("rcvd \\[IPCP ConfRej id=0x[0-9a-f]+ <compress VJ");
  isp.waitConsole("rcvd \\[LCP ProtRej id=0x[0-9a-f]+ 80 57");
  // The link stays up: pppd's echo requests are answered.
  isp.waitConsole("rcvd \\[LCP EchoRep id=0x[0-9a-f]+");
  EXPECT_EQ(probe->PppDeinit(), 0);
  EXPECT_EQ(probe->PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr), 0);
  // Any of these console texts shows that pppd saw the session end.
  isp.waitConsole("(PADT|Connection terminated|Modem hangup)");
}

// The DNS servers IPCP reports: pppd hands out its one ms-dns as both; without one it rejects
// the DNS options and IPCP opens without them.
TEST_F(RealPeer, IpcpOpensWithTheDnsServersThePeerGivesOrWithout) {
  auto [near, far] = Segment();
  const struct {
    const char* what;
    rig::Options options;
    const char* dns;
    const char* answer;  // what pppd sent for our DNS options
  } peers[] = {
      {"one server", {"--dns", "10.64.0.53"}, "10.64.0.53", "sent \\[IPCP ConfNak id=0x[0-9a-f]+ .*<ms-dns"},
      {"no server", {"--dns", "none"}, "0.0.0.0", "sent \\[IPCP ConfRej id=0x[0-9a-f]+ <ms-dns"},
  };
  int started = 0;
  // Each case starts a fresh peer under its own name, and the peer is stopped at the end of the
  // case.
  for (const auto& [what, extra, dns, answer] : peers) {
    ClearEvents();
    rig::Options options = {"--service", "internet", "--auth", "pap", "--account", "alice:secret"};
    options.insert(options.end(), extra.begin(), extra.end());
    auto isp = rig().pppPeer("isp" + std::to_string(++started), far, "eth0", options);
    auto in = near.enter();
    auto probe = OpenProbe();
    PadxRecord record;
    ASSERT_EQ(LogIn(*probe, record, "alice", "secret", kPap), PPP_RESULT_OK) << what;
    ExpectSeen({{PPP_EVENT_ADDRESS, PPP_ADDRESS_LOCAL, 0, Ip("10.64.0.2")},
                {PPP_EVENT_ADDRESS, PPP_ADDRESS_PEER, 0, Ip("10.64.0.1")},
                {PPP_EVENT_ADDRESS, PPP_ADDRESS_PRIMARY_DNS, 0, Ip(dns)},
                {PPP_EVENT_ADDRESS, PPP_ADDRESS_SECONDARY_DNS, 0, Ip(dns)},
                {PPP_EVENT_PHASE, PPP_PHASE_IPCP_SUCCESS, 0, ""},
                {PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_SUCCESS, 0, ""}});
    isp.waitConsole(answer);
    EXPECT_EQ(probe->PppDeinit(), PPP_RESULT_OK);
    EXPECT_EQ(probe->PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr), PADX_RESULT_OK);
    isp.stop();
  }
}

// The wizard's third run allows both: whichever the concentrator demands is used.
TEST_F(RealPeer, WithPapAndChapAllowedTheConcentratorChooses) {
  auto [near, far] = Segment();
  const struct {
    const char* auth;
    int protocol;
    int started, succeeded;
  } demands[] = {{"pap", PPP_PROTOCOL_PAP, PPP_PHASE_PAP_START, PPP_PHASE_PAP_SUCCESS},
                 {"chap", PPP_PROTOCOL_CHAP, PPP_PHASE_CHAP_START, PPP_PHASE_CHAP_SUCCESS}};
  // Account carol is allowed both methods. The console must show that the probe acked pppd's
  // authentication option for the method demanded.
  for (const auto& [auth, protocol, started, succeeded] : demands) {
    ClearEvents();
    auto isp = rig().pppPeer(std::string("isp-") + auth, far, "eth0",
                             {"--service", "internet", "--auth", auth, "--account", "carol:both"});
    auto in = near.enter();
    auto probe = OpenProbe();
    PadxRecord record;
    ASSERT_EQ(LogIn(*probe, record, "carol", "both", kPapAndChap), PPP_RESULT_OK) << auth;
    ExpectSeen({{PPP_EVENT_LCP_OPTION, PPP_LCP_OPTION_AUTHENTICATION, protocol, ""},
                {PPP_EVENT_PHASE, started, 0, ""},
                {PPP_EVENT_PHASE, succeeded, 0, ""},
                {PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_SUCCESS, 0, ""}});
    isp.waitConsole(std::string("rcvd \\[LCP ConfAck id=0x[0-9a-f]+ .*<auth ") + auth);
    EXPECT_EQ(probe->PppDeinit(), PPP_RESULT_OK);
    EXPECT_EQ(probe->PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr), PADX_RESULT_OK);
    isp.stop();
  }
}

TEST_F(RealPeer, WrongPapPasswordFailsWithThePeersMessage) {
  auto [near, far] = Segment();
  rig().pppPeer("isp", far, "eth0", {"--service", "internet", "--auth", "pap", "--account", "alice:secret"});
  auto in = near.enter();
  auto probe = OpenProbe();
  PadxRecord record;
  EXPECT_EQ(LogIn(*probe, record, "alice", "wrong", kPap), PPP_RESULT_FAILED);
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_PAP_FAILURE));
  EXPECT_TRUE(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_FINAL));
}

TEST_F(RealPeer, ChapLoginGoodAndBad) {
  auto [near, far] = Segment();
  rig().pppPeer("isp", far, "eth0", {"--service", "internet", "--auth", "chap", "--account", "bob:chapsecret"});
  auto in = near.enter();
  auto probe = OpenProbe();
  PadxRecord record;
  EXPECT_EQ(LogIn(*probe, record, "bob", "chapsecret", kChap), PPP_RESULT_OK);
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_SUCCESS));
  const auto all = Events();
  // CHAP success must carry some server text in an event.
  EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                          [](const Seen& e) { return e.event == PPP_EVENT_SERVER_TEXT && !e.text.empty(); }));
  // The results are not checked here. The second LogIn clears the record itself, so the same
  // library can log in again.
  probe->PppDeinit();
  probe->PadxTest(&record, PADX_CODE_PADT, nullptr, nullptr);

  ClearEvents();
  EXPECT_EQ(LogIn(*probe, record, "bob", "wrong", kChap), PPP_RESULT_FAILED);
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_FAILURE));
  EXPECT_TRUE(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_FINAL));
}

TEST_F(RealPeer, LoginCommandPrintsTheNegotiatedValues) {
  auto [near, far] = Segment();
  rig().pppPeer("isp", far, "eth0",
                {"--service", "internet", "--auth", "pap", "--account", "alice:secret", "--dns", "10.64.0.53"});
  auto in = near.enter();
  // The JSON must show the PAP login, both addresses and the one DNS server twice.
  const auto login = Lineprobe("login eth0 --user alice --password secret --service internet --json");
  EXPECT_EQ(login.status, 0) << login.output;
  for (const char* part : {"\"result\":\"ok\"", "\"auth\":\"pap\"", "\"status\":\"network-up\"",
                           "\"local_ip\":\"10.64.0.2\"", "\"peer_ip\":\"10.64.0.1\"",
                           "\"dns\":[\"10.64.0.53\",\"10.64.0.53\"]"})
    EXPECT_NE(login.output.find(part), std::string::npos) << part << "\n" << login.output;
  // Without --service, the wrong password must still end in exit status 1 and
  // authentication-failed.
  const auto refused = Lineprobe("login eth0 --user alice --password nope --json");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("\"status\":\"authentication-failed\""), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace ratimo::test
