// The PPP engine through the library's PPP calls, against a scripted peer on the in-memory
// link, with a virtual clock for every timer.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <tuple>

#include "tests/probe/event_log.h"
#include "tests/probe/login_config.h"
#include "tests/probe/ppp_peer_script.h"

using namespace ratimo::test;

namespace {

// Session id that the record and the scripted peer share; frames carrying any other id, such as
// 0x999 below, belong to another session.
constexpr std::uint16_t kSession = 0x0bad;

// Turns four address bytes into the 4-character string that address events carry, e.g. {10, 64, 0,
// 2} becomes "\x0a\x40\x00\x02".
std::string Ip(const std::uint8_t (&b)[4]) { return std::string(reinterpret_cast<const char*>(b), 4); }

// Each test starts with an empty event log and a library opened on fake0, and ProbeOnFakeLink
// supplies the library and the in-memory link.
class PppEngineTest : public ::testing::Test, public ProbeOnFakeLink {
 protected:
  void SetUp() override {
    ClearEvents();
    ASSERT_EQ(library->CheckInit(nullptr, "fake0", nullptr, 0), 0);
    // Fills in the record as a finished discovery would (session id and concentrator MAC), so
    // PppRunTest can start without PADI or PADR.
    record.sessionId = kSession;
    std::memcpy(record.acAddress, kAcMac.data(), 6);
  }
  void Config(std::uint32_t code, std::uint32_t size = 0, const void* payload = nullptr, int expected = PPP_RESULT_OK) {
    PppConfigRequest request{code, size, payload};
    EXPECT_EQ(library->PppConfig(&request), expected) << std::hex << code;
  }
  // What the wizard configures; the scripted peer's secret is "geheim", the machine name "probe".
  void ConfigureLikeTheWizard(bool pap, bool chap) {
    // With PAP the account is alice/secret; with CHAP only, "probe"/"geheim" becomes both the
    // machine name and the secret's name, matching the scripted peer.
    ConfigureLogin(*library, Record, pap ? "alice" : "probe", pap ? "secret" : "geheim", pap, chap);
  }
  // RunCall returns the result together with the time waited; only the result is kept here, and
  // moveClock is handed through unchanged.
  int RunTest(bool moveClock = false) {
    return RunCall([this] { return library->PppRunTest(&record); }, moveClock).first;
  }
  PadxRecord record{};
};

TEST_F(PppEngineTest, PapLoginNegotiatesAddressesAndRejectsVj) {
  ScriptedPppPeer peer(*this, kSession, {});
  ConfigureLikeTheWizard(true, false);
  ASSERT_EQ(RunTest(), PPP_RESULT_OK);

  // The order is checked as a whole: the phases, the four IPCP addresses, both negotiation
  // statuses, and only then the negotiated LCP options, MRU 1492 and PAP.
  const std::vector<Seen> expected = {{PPP_EVENT_PHASE, PPP_PHASE_LCP_START, PPP_PROTOCOL_PAP, ""},
                                      {PPP_EVENT_PHASE, PPP_PHASE_LCP_SUCCESS, 0, ""},
                                      {PPP_EVENT_PHASE, PPP_PHASE_PAP_START, 0, ""},
                                      {PPP_EVENT_PHASE, PPP_PHASE_PAP_SUCCESS, 0, ""},
                                      {PPP_EVENT_PHASE, PPP_PHASE_IPCP_START, 0, ""},
                                      {PPP_EVENT_ADDRESS, PPP_ADDRESS_LOCAL, 0, Ip(ScriptedPppPeer::kClientIp)},
                                      {PPP_EVENT_ADDRESS, PPP_ADDRESS_PEER, 0, Ip(ScriptedPppPeer::kPeerIp)},
                                      {PPP_EVENT_ADDRESS, PPP_ADDRESS_PRIMARY_DNS, 0, Ip(ScriptedPppPeer::kDns1)},
                                      {PPP_EVENT_ADDRESS, PPP_ADDRESS_SECONDARY_DNS, 0, Ip(ScriptedPppPeer::kDns2)},
                                      {PPP_EVENT_PHASE, PPP_PHASE_IPCP_SUCCESS, 0, ""},
                                      {PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_SUCCESS, 0, ""},
                                      {PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_RUN_SUCCEEDED, 0, ""},
                                      {PPP_EVENT_LCP_OPTION, PPP_LCP_OPTION_MRU, 1492, ""},
                                      {PPP_EVENT_LCP_OPTION, PPP_LCP_OPTION_AUTHENTICATION, PPP_PROTOCOL_PAP, ""}};
  EXPECT_EQ(Events(), expected);

  // Our LCP request is empty; MRU 1492 of the peer is acked without a Nak.
  const auto lcpRequests = peer.Seen(0xC021, 1);
  ASSERT_EQ(lcpRequests.size(), 1u);
  EXPECT_TRUE(lcpRequests[0].data.empty());
  // Code 3 is LCP Configure-Nak; none was sent, because the peer's MRU of 1492 is acked as it
  // stands.
  EXPECT_TRUE(peer.Seen(0xC021, 3).empty());
  // PAP: user and password with their lengths.
  const auto pap = peer.Seen(PPP_PROTOCOL_PAP, 1);
  ASSERT_EQ(pap.size(), 1u);
  // Authenticate-Request payload: each field is length-prefixed, so 5 is followed by "alice" and 6
  // by "secret".
  EXPECT_EQ(pap[0].data, (Frame{5, 'a', 'l', 'i', 'c', 'e', 6, 's', 'e', 'c', 'r', 'e', 't'}));
  // IPCP: zero address and servers first, then the peer's values; VJ is rejected.
  const auto ipcp = peer.Seen(0x8021, 1);
  ASSERT_EQ(ipcp.size(), 2u);
  EXPECT_EQ(ipcp[0].data, (Frame{3, 6, 0, 0, 0, 0, 129, 6, 0, 0, 0, 0, 131, 6, 0, 0, 0, 0}));
  EXPECT_EQ(ipcp[1].data, (Frame{3, 6, 10, 64, 0, 2, 129, 6, 10, 64, 0, 53, 131, 6, 10, 64, 0, 54}));
  const auto rejects = peer.Seen(0x8021, 4);
  ASSERT_EQ(rejects.size(), 1u);
  // Configure-Reject returns option 2 (IP compression) unchanged: length 6, protocol 0x002d, then
  // 0x0f and 0x01.
  EXPECT_EQ(rejects[0].data, (Frame{2, 6, 0x00, 0x2d, 0x0f, 0x01}));

  // The link stays up: another run of discovery is refused while it does.
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_REFUSED);
  EXPECT_EQ(library->PppDeinit(), 0);
  // After PppDeinit, discovery calls on the same record succeed again.
  EXPECT_EQ(library->PadxTest(&record, 0x1A7, nullptr, nullptr), 0);
}

// Four full runs, each with a new peer and each closed by PppDeinit, check that the engine's state
// is reset between runs.
TEST_F(PppEngineTest, RunsAgainAndAgainInOneProcess) {
  for (int run = 0; run < 4; ++run) {
    ScriptedPppPeer peer(*this, kSession, {});
    ConfigureLikeTheWizard(true, false);
    EXPECT_EQ(RunTest(), PPP_RESULT_OK) << run;
    EXPECT_EQ(library->PppDeinit(), 0);
  }
}

TEST_F(PppEngineTest, SilentPeerFailsAfterTheLimitWithRequestsThreeSecondsApart) {
  ScriptedPppPeer peer(*this, kSession, {.silent = true});
  ConfigureLikeTheWizard(true, false);
  // waited is virtual time in ms: 10 requests sent 3000 ms apart give 30000 ms before the run
  // fails.
  auto [result, waited] = RunCall([this] { return library->PppRunTest(&record); });
  EXPECT_EQ(result, PPP_RESULT_FAILED);
  EXPECT_EQ(waited, 30000);
  const auto requests = peer.Seen(0xC021, 1);
  ASSERT_GE(requests.size(), 10u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    // Each retransmission comes exactly 3000 ms of virtual time after the previous one and has a
    // new identifier.
    EXPECT_EQ(requests[i].atMs - requests[i - 1].atMs, 3000);
    EXPECT_NE(requests[i].identifier, requests[i - 1].identifier);
  }
  // The silent peer saw only Configure-Requests, with no other frame in between.
  EXPECT_EQ(peer.Seen().size(), requests.size());
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_LCP_START));
  EXPECT_FALSE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_LCP_SUCCESS));
}

// The negotiation-status events a caller reads the run's outcome from: exactly one result, the
// time limit included.
TEST_F(PppEngineTest, EveryRunEndsWithItsNegotiationStatus) {
  // For each scenario: the peer's behaviour, the run's return value, and the only
  // negotiation-status details that may appear, in order.
  const struct {
    const char* what;
    PeerBehaviour peer;
    int result;
    std::vector<int> statuses;
  } runs[] = {
      {"login", {}, PPP_RESULT_OK, {PPP_STATUS_SUCCESS, PPP_STATUS_RUN_SUCCEEDED}},
      {"silent peer", {.silent = true}, PPP_RESULT_FAILED, {PPP_STATUS_TIMED_OUT}},
      {"refused login", {.authOk = false}, PPP_RESULT_FAILED, {PPP_STATUS_FINAL}},
      {"peer ends the link", {.terminateDuringAuth = true}, PPP_RESULT_FAILED, {PPP_STATUS_ABORTED}},
  };
  for (const auto& run : runs) {
    // The event log is not cleared on its own, so each scenario clears it first; otherwise
    // statuses from earlier runs would be counted.
    ClearEvents();
    ScriptedPppPeer peer(*this, kSession, run.peer);
    ConfigureLikeTheWizard(true, false);
    EXPECT_EQ(RunTest(true), run.result) << run.what;
    std::vector<int> statuses;
    for (const Seen& e : Events())
      if (e.event == PPP_EVENT_NEGOTIATION_STATUS) statuses.push_back(e.detail);
    EXPECT_EQ(statuses, run.statuses) << run.what;
    // PppDeinit closes each run so the next PppInit, called by the login configuration, starts
    // from a clean state.
    EXPECT_EQ(library->PppDeinit(), PPP_RESULT_OK);
  }
}

TEST_F(PppEngineTest, PapNakReportsTheMessageAndFails) {
  // The message is 21 characters long, which is the detail the server-message event is expected to
  // carry.
  ScriptedPppPeer peer(*this, kSession, {.authOk = false, .failMessage = "Benutzer unbekannt !!"});
  ConfigureLikeTheWizard(true, false);
  EXPECT_EQ(RunTest(), PPP_RESULT_FAILED);
  const auto all = Events();
  EXPECT_NE(std::find(all.begin(), all.end(), Seen{PPP_EVENT_SERVER_MESSAGE, 21, 0, "Benutzer unbekannt !!"}),
            all.end());
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_PAP_FAILURE));
  EXPECT_TRUE(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_FINAL));
  // A refused PAP login stops before IPCP, so no address is negotiated.
  EXPECT_FALSE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_IPCP_START));
}

TEST_F(PppEngineTest, ChapAnswersWithTheFirstSecretAndMachineName) {
  ScriptedPppPeer peer(*this, kSession, {.auth = PPP_PROTOCOL_CHAP});
  ConfigureLikeTheWizard(false, true);
  // A second secret is added after the wizard's; the response must use the first one, "probe" with
  // "geheim", not "isp" with "other".
  ChapSecretRecord second{};
  std::strcpy(second.name, "isp");
  std::strcpy(second.secret, "other");
  second.secretLength = 5;
  Config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof second, &second);
  ASSERT_EQ(RunTest(), PPP_RESULT_OK);
  const auto responses = peer.Seen(PPP_PROTOCOL_CHAP, 2);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].identifier, 0x42);
  // The value is one length byte, a 16-byte MD5 digest, then the 5-byte name "probe".
  EXPECT_EQ(responses[0].data.size(), 1u + 16u + 5u);
  // MD5 of identifier 0x42, "geheim" and the challenge 01..08, computed apart from this code
  // (Python's hashlib), so a digest built wrongly on both sides cannot pass.
  const std::uint8_t kKnownDigest[16] = {0x2b, 0x13, 0x27, 0xfa, 0x9f, 0x72, 0xf9, 0x48,
                                         0x81, 0x42, 0x1a, 0xab, 0x11, 0xaf, 0x03, 0xed};
  ASSERT_GE(responses[0].data.size(), 17u);
  EXPECT_EQ(responses[0].data[0], 16);
  EXPECT_TRUE(std::equal(std::begin(kKnownDigest), std::end(kKnownDigest), responses[0].data.begin() + 1));
  EXPECT_EQ(std::string(responses[0].data.end() - 5, responses[0].data.end()), "probe");
  const auto all = Events();
  // The peer's name "isp" is reported as server text, with its length 3 as the detail.
  EXPECT_NE(std::find(all.begin(), all.end(), Seen{PPP_EVENT_SERVER_TEXT, 3, 0, "isp"}), all.end());
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_START));
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_SUCCESS));
  EXPECT_NE(std::find(all.begin(), all.end(),
                      Seen{PPP_EVENT_LCP_OPTION, PPP_LCP_OPTION_AUTHENTICATION, PPP_PROTOCOL_CHAP, ""}),
            all.end());
}

TEST_F(PppEngineTest, ChallengesWhileTheLinkIsUpAreAnswered) {
  const struct {
    const char* what;
    bool refused;
  } cases[] = {{"accepted again", false}, {"refused the second time", true}};
  for (const auto& [what, refused] : cases) {
    ClearEvents();
    ScriptedPppPeer peer(*this, kSession,
                         {.auth = PPP_PROTOCOL_CHAP, .failMessage = "Bye", .failRechallenge = refused});
    ConfigureLikeTheWizard(false, true);
    ASSERT_EQ(RunTest(), PPP_RESULT_OK) << what;
    // A second challenge with identifier 0x43 is sent on the open link; WaitDelivered lets the
    // engine answer before the frames are read.
    peer.Challenge(0x43);
    link->WaitDelivered();

    const auto responses = peer.Seen(PPP_PROTOCOL_CHAP, 2);
    ASSERT_EQ(responses.size(), 2u) << what;
    EXPECT_EQ(responses[1].identifier, 0x43) << what;
    // The peer's own digest for identifier 0x43 and "geheim", to compare with the second
    // response's value after its length byte.
    const auto expected = ScriptedPppPeer::ExpectedResponse(0x43, "geheim");
    ASSERT_EQ(responses[1].data.size(), 1u + 16u + 5u) << what;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), responses[1].data.begin() + 1)) << what;
    const auto all = Events();
    // Success is reported only once, for the first challenge; an accepted re-challenge adds no
    // second success phase.
    EXPECT_EQ(std::count(all.begin(), all.end(), Seen{PPP_EVENT_PHASE, PPP_PHASE_CHAP_SUCCESS, 0, ""}), 1) << what;
    EXPECT_EQ(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_FAILURE), refused) << what;
    EXPECT_EQ(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_FINAL), refused) << what;
    // A refused re-challenge reports "Bye" once, with its length 3 as the detail, along with the
    // CHAP failure phase and the final status.
    EXPECT_EQ(std::count(all.begin(), all.end(), Seen{PPP_EVENT_SERVER_MESSAGE, 3, 0, "Bye"}), refused ? 1 : 0) << what;
    EXPECT_EQ(library->PppDeinit(), PPP_RESULT_OK);
  }
}

TEST_F(PppEngineTest, ChapFailureWithoutTextGivesNoMessageEvent) {
  ScriptedPppPeer peer(*this, kSession, {.auth = PPP_PROTOCOL_CHAP, .authOk = false, .failMessage = ""});
  ConfigureLikeTheWizard(false, true);
  EXPECT_EQ(RunTest(), PPP_RESULT_FAILED);
  // An empty failure text produces no server-message event, yet the failure phase and final status
  // still appear.
  EXPECT_FALSE(HasEvent(PPP_EVENT_SERVER_MESSAGE, 0));
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_CHAP_FAILURE));
  EXPECT_TRUE(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_FINAL));
}

TEST_F(PppEngineTest, MsChapIsNakedWithChapMd5) {
  // The peer asks for algorithm 0x80; the engine must suggest MD5 in its place.
  ScriptedPppPeer peer(*this, kSession, {.auth = PPP_PROTOCOL_CHAP, .chapAlgorithm = 0x80});
  ConfigureLikeTheWizard(false, true);
  ASSERT_EQ(RunTest(), PPP_RESULT_OK);  // the scripted peer takes the suggestion
  const auto naks = peer.Seen(0xC021, 3);
  ASSERT_EQ(naks.size(), 1u);
  // The Nak proposes option 3, length 5: CHAP (0xc223) with algorithm 5.
  EXPECT_EQ(naks[0].data, (Frame{3, 5, 0xc2, 0x23, 0x05}));
}

TEST_F(PppEngineTest, TerminateRequestDuringAuthenticationEndsTheRun) {
  ScriptedPppPeer peer(*this, kSession, {.terminateDuringAuth = true});
  ConfigureLikeTheWizard(true, false);
  EXPECT_EQ(RunTest(), PPP_RESULT_FAILED);
  // Code 6 is Terminate-Ack; the engine answers the peer's Terminate-Request once and then ends
  // the run.
  EXPECT_EQ(peer.Seen(0xC021, 6).size(), 1u);  // Terminate-Ack
  EXPECT_TRUE(HasEvent(PPP_EVENT_PHASE, PPP_PHASE_LCP_FAILURE));
  EXPECT_TRUE(HasEvent(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_ABORTED));
}

TEST_F(PppEngineTest, OpenLinkAnswersEchoRejectsUnknownProtocolsAndIgnoresOtherSessions) {
  ScriptedPppPeer peer(*this, kSession, {});
  ConfigureLikeTheWizard(true, false);
  ASSERT_EQ(RunTest(), PPP_RESULT_OK);
  // Echo-Request (code 9) with identifier 0x77, magic 0x11223344 and "data"; the reply carries a
  // zero magic number, since our empty LCP request negotiated none.
  peer.Send(0xC021, 9, 0x77, {0x11, 0x22, 0x33, 0x44, 'd', 'a', 't', 'a'});
  // A CCP Configure-Request (protocol 0x80fd) that the engine does not handle; the Protocol-Reject
  // (code 8) must echo the protocol number and the whole packet.
  peer.SendRaw({0x80, 0xfd, 0x01, 0x01, 0x00, 0x04}, kSession);          // CCP
  // An Echo-Request in another session; it must get no reply, so only one Echo-Reply (code 10) is
  // seen.
  peer.SendRaw({0xc0, 0x21, 0x09, 0x78, 0x00, 0x08, 1, 2, 3, 4}, 0x999);  // another session
  link->WaitDelivered();
  const auto replies = peer.Seen(0xC021, 10);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].identifier, 0x77);
  EXPECT_EQ(replies[0].data, (Frame{0, 0, 0, 0, 'd', 'a', 't', 'a'}));
  const auto protocolRejects = peer.Seen(0xC021, 8);
  ASSERT_EQ(protocolRejects.size(), 1u);
  EXPECT_EQ(protocolRejects[0].data, (Frame{0x80, 0xfd, 0x01, 0x01, 0x00, 0x04}));
}

TEST_F(PppEngineTest, ConfigurationRefusals) {
  ASSERT_EQ(library->PppInit(Record), 0);
  const std::uint32_t mru100 = 100, mru1400 = 1400, option5 = 5, option7 = 7;
  // The MRU is refused with a 2-byte size, a value of 100 or a null payload; 1400 with size 4 is
  // accepted.
  Config(PPP_CONFIG_MRU, 2, &mru1400, PPP_RESULT_FAILED);
  Config(PPP_CONFIG_MRU, 4, &mru100, PPP_RESULT_FAILED);
  Config(PPP_CONFIG_MRU, 4, nullptr, PPP_RESULT_FAILED);
  Config(PPP_CONFIG_MRU, 4, &mru1400);
  Config(PPP_CONFIG_LCP_OPTION, 4, &option5, PPP_RESULT_FAILED);
  Config(PPP_CONFIG_LCP_OPTION, 4, &option7);
  Config(0x2, 0);
  Config(0x200, 0, nullptr, PPP_RESULT_FAILED);
  Config(PPP_CONFIG_PAP_USER, 255, nullptr, PPP_RESULT_FAILED);
  char longName[101];
  std::memset(longName, 'n', sizeof longName);
  // 101 bytes with no NUL among them are refused as a machine name.
  Config(PPP_CONFIG_CHAP_MACHINE_NAME, sizeof longName, longName, PPP_RESULT_FAILED);

  ChapSecretRecord secret{};
  std::strcpy(secret.name, "n");
  secret.secretLength = 33;
  // A secret length of 33 is refused and 32 is accepted.
  Config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret, PPP_RESULT_FAILED);
  secret.secretLength = 32;
  // Five secrets are accepted and the sixth is refused.
  for (int i = 0; i < 5; ++i) Config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret);
  Config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret, PPP_RESULT_FAILED);
  secret.name[0] = '\0';
  // Clearing frees every slot, so the next refusal comes from the empty name and not from a full
  // table.
  Config(PPP_CONFIG_CHAP_CLEAR_SECRETS);
  Config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret, PPP_RESULT_FAILED);
  EXPECT_EQ(library->PppConfig(nullptr), PPP_RESULT_FAILED);

  // A null event callback makes PppInit fail.
  EXPECT_EQ(library->PppInit(nullptr), PPP_RESULT_FAILED);
  EXPECT_EQ(library->PppRunTest(&record), -1);  // the failed PppInit leaves it uninitialised
}

}  // namespace
