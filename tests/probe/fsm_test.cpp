// The option-negotiation automaton alone, on a host that records what it sends: for every
// state, what each received code leads to.
#include <gtest/gtest.h>

#include <vector>

#include "probe/ppp/fsm.h"
#include "probe/wire/lcp.h"

namespace ratimo::probe {
namespace {

namespace cp = wire::cp;
using S = FsmState;
using Codes = std::vector<std::uint8_t>;

// The LCP protocol number; RecordingHost expects it on every packet it is asked to send.
constexpr std::uint16_t kProtocol = 0xC021;
// Known codes end at 11, which is why Identification and code 0 get a Code-Reject in the table.
constexpr FsmConstants kConstants{kProtocol, CodesUpTo(11), 20, 10, 10, 3000};
constexpr std::uint8_t kPeerId = 0x33;

// Only the code of each sent packet is recorded, and scheduled timers never run, so Input alone
// moves the automaton.
class RecordingHost final : public PppHost {
 public:
  std::uint8_t NextIdentifier() override { return nextId_++; }
  void SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t, std::span<const std::uint8_t>) override {
    EXPECT_EQ(protocol, kProtocol);
    sent.push_back(code);
  }
  Timers::Id ScheduleTimer(std::int64_t, std::function<void()>) override { return ++timers_; }
  void CancelTimer(Timers::Id) override {}
  void Event(int, int, std::intptr_t) override {}
  void RaiseSignal(int) override {}
  // Counted so each test can check which received codes end the run.
  void PeerTerminated() override { ++terminated; }
  std::int64_t TickMs() const override { return 0; }

  Codes sent;
  int terminated = 0;

 private:
  std::uint8_t nextId_ = 1;
  Timers::Id timers_ = 0;
};

// Takes the peer's request when `acceptable`, else Naks it; answers echoes like LCP.
class ScriptedProtocol final : public FsmProtocol {
 public:
  explicit ScriptedProtocol(PppHost& host) : host_(host) {}
  // The options are ignored: the answer depends only on `acceptable`.
  Answer CheckRequest(std::span<const std::uint8_t>) override {
    return {acceptable ? std::uint8_t{cp::kConfigureAck} : std::uint8_t{cp::kConfigureNak}, {}};
  }
  // The reply keeps the request's identifier and data.
  void EchoRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) override {
    host_.SendPacket(kProtocol, cp::kEchoReply, identifier, data);
  }
  bool acceptable = true;

 private:
  PppHost& host_;
};

struct Outcome {
  S state;
  Codes sent;
};

// One received code in each of the seven states, in FsmState's order; the automaton was
// opened actively, so a reset lands in Listen.
struct Row {
  const char* what;
  std::uint8_t code;
  bool acceptable;
  Outcome in[7];
};

const Codes kNone;
const Codes kTermAck{cp::kTerminateAck};
const Codes kReq{cp::kConfigureRequest};

// For example, an acceptable Configure-Request in state 3 moves to kOpened and sends only an Ack,
// while a Code-Reject sends the automaton to kListen from every state without sending anything.
const Row kRows[] = {
    {"acceptable Configure-Request", cp::kConfigureRequest, true,
     {{S::kInitial, kTermAck},
      {S::kAckSent, {cp::kConfigureRequest, cp::kConfigureAck}},
      {S::kAckSent, {cp::kConfigureAck}},
      {S::kOpened, {cp::kConfigureAck}},
      {S::kAckSent, {cp::kConfigureAck}},
      {S::kAckSent, {cp::kConfigureRequest, cp::kConfigureAck}},
      {S::kTermSent, kNone}}},
    {"Configure-Request to Nak", cp::kConfigureRequest, false,
     {{S::kInitial, kTermAck},
      {S::kReqSent, {cp::kConfigureRequest, cp::kConfigureNak}},
      {S::kReqSent, {cp::kConfigureNak}},
      {S::kAckRcvd, {cp::kConfigureNak}},
      {S::kReqSent, {cp::kConfigureNak}},
      {S::kReqSent, {cp::kConfigureRequest, cp::kConfigureNak}},
      {S::kTermSent, kNone}}},
    {"Configure-Ack", cp::kConfigureAck, true,
     {{S::kInitial, kTermAck},
      {S::kListen, kTermAck},
      {S::kAckRcvd, kNone},
      {S::kReqSent, kReq},
      {S::kOpened, kNone},
      {S::kReqSent, kReq},
      {S::kTermSent, kNone}}},
    {"Configure-Nak", cp::kConfigureNak, true,
     {{S::kInitial, kTermAck},
      {S::kListen, kTermAck},
      {S::kReqSent, kReq},
      {S::kReqSent, kReq},
      {S::kAckSent, kReq},
      {S::kReqSent, kReq},
      {S::kTermSent, kNone}}},
    {"Configure-Reject", cp::kConfigureReject, true,
     {{S::kInitial, kTermAck},
      {S::kListen, kTermAck},
      {S::kReqSent, kReq},
      {S::kReqSent, kReq},
      {S::kAckSent, kReq},
      {S::kReqSent, kReq},
      {S::kTermSent, kNone}}},
    {"Terminate-Request", cp::kTerminateRequest, true,
     {{S::kInitial, kTermAck},
      {S::kListen, kTermAck},
      {S::kReqSent, kTermAck},
      {S::kReqSent, kTermAck},
      {S::kReqSent, kTermAck},
      {S::kListen, kTermAck},
      {S::kTermSent, kTermAck}}},
    {"Terminate-Ack", cp::kTerminateAck, true,
     {{S::kInitial, kNone},
      {S::kListen, kNone},
      {S::kReqSent, kNone},
      {S::kReqSent, kNone},
      {S::kReqSent, kNone},
      {S::kReqSent, kReq},
      {S::kListen, kNone}}},
    {"Code-Reject", cp::kCodeReject, true,
     {{S::kListen, kNone},
      {S::kListen, kNone},
      {S::kListen, kNone},
      {S::kListen, kNone},
      {S::kListen, kNone},
      {S::kListen, kNone},
      {S::kListen, kNone}}},
    {"Echo-Request", cp::kEchoRequest, true,
     {{S::kInitial, kTermAck},
      {S::kListen, kTermAck},
      {S::kReqSent, kNone},
      {S::kAckRcvd, kNone},
      {S::kAckSent, kNone},
      {S::kOpened, {cp::kEchoReply}},
      {S::kTermSent, kNone}}},
    {"code the protocol does not know", cp::kIdentification, true,
     {{S::kInitial, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kTermSent, {cp::kCodeReject}}}},
    {"code 0", 0, true,
     {{S::kInitial, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kListen, {cp::kCodeReject}},
      {S::kTermSent, {cp::kCodeReject}}}},
};

struct Received {
  S state;
  Codes sent;
  int terminated;
};

Received Receive(std::uint8_t code, bool acceptable, S from) {
  // kPacket is the whole packet: code byte 0, the peer's identifier, length 8 (4 header bytes and
  // the same 4 data bytes as kData); Input takes the code separately.
  static constexpr std::uint8_t kData[] = {0x11, 0x22, 0x33, 0x44};
  static constexpr std::uint8_t kPacket[] = {0, kPeerId, 0, 8, 0x11, 0x22, 0x33, 0x44};
  // A fresh host, protocol and automaton for every call, so no state or sent code carries over
  // between cells.
  RecordingHost host;
  ScriptedProtocol protocol(host);
  protocol.acceptable = acceptable;
  Fsm fsm(host, kConstants, protocol);
  fsm.Initialise();
  // Opened actively, then forced into `from`, so each cell starts from exactly the state being
  // tested.
  fsm.Open(true);
  fsm.SetState(from);
  fsm.Input(code, kPeerId, kData, kPacket);
  return {fsm.State(), host.sent, host.terminated};
}

TEST(Fsm, EveryStateAndReceivedCode) {
  for (const Row& row : kRows) {
    for (int from = 0; from < 7; ++from) {
      // Checks each of the 11 rows in all 7 states.
      const auto got = Receive(row.code, row.acceptable, static_cast<S>(from));
      EXPECT_EQ(got.state, row.in[from].state) << row.what << " in state " << from;
      EXPECT_EQ(got.sent, row.in[from].sent) << row.what << " in state " << from;
      // Only a Terminate-Request ends the run, whatever the state.
      EXPECT_EQ(got.terminated, row.code == cp::kTerminateRequest ? 1 : 0) << row.what << " in state " << from;
    }
  }
}

TEST(Fsm, ProtocolRejectEchoReplyAndDiscardChangeNothing) {
  // None of these three codes changes the state or sends anything, in any state.
  for (const std::uint8_t code : {cp::kProtocolReject, cp::kEchoReply, cp::kDiscardRequest}) {
    for (int from = 0; from < 7; ++from) {
      const auto got = Receive(code, true, static_cast<S>(from));
      EXPECT_EQ(got.state, static_cast<S>(from)) << int{code} << " in state " << from;
      EXPECT_TRUE(got.sent.empty()) << int{code} << " in state " << from;
    }
  }
}

// With the repeat on (LCP): our request goes out again, ahead of the answer, only for the
// peer's first packet of a negotiation when it is a Configure-Request while ours is unanswered.
TEST(Fsm, ThePeersFirstRequestRepeatsOursUnanswered) {
  // The same constants, with the repeat turned on.
  constexpr FsmConstants kRepeating{kProtocol, CodesUpTo(11), 20, 10, 10, 3000, true};
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> received;  // after the negotiation began with our request
    Codes sent;                          // after our first request
    S state;
  } cases[] = {
      {"the peer's request first", {cp::kConfigureRequest}, {cp::kConfigureRequest, cp::kConfigureAck}, S::kAckSent},
      {"then another request", {cp::kConfigureRequest, cp::kConfigureRequest},
       {cp::kConfigureRequest, cp::kConfigureAck, cp::kConfigureAck}, S::kAckSent},
      {"our request answered first", {cp::kConfigureAck, cp::kConfigureRequest}, {cp::kConfigureAck}, S::kOpened},
      {"our request naked first", {cp::kConfigureNak, cp::kConfigureRequest},
       {cp::kConfigureRequest, cp::kConfigureAck}, S::kAckSent},
      {"an echo first", {cp::kEchoRequest, cp::kConfigureRequest}, {cp::kConfigureAck}, S::kAckSent},
  };
  // A header with length 4 and no data.
  static constexpr std::uint8_t kPacket[] = {0, kPeerId, 0, 4};
  for (const Case& c : cases) {
    RecordingHost host;
    ScriptedProtocol protocol(host);
    Fsm fsm(host, kRepeating, protocol);
    fsm.Initialise();
    fsm.Open(true);
    // Start sends our first Configure-Request, which the assertion below checks before the list is
    // cleared, so only the answers count.
    fsm.Start();
    ASSERT_EQ(host.sent, Codes{cp::kConfigureRequest});
    host.sent.clear();
    // The received codes are fed in order; "then another request" shows the repeat happens once,
    // since the second request gets only an Ack.
    for (const std::uint8_t code : c.received) fsm.Input(code, kPeerId, {}, kPacket);
    EXPECT_EQ(host.sent, c.sent) << c.what;
    EXPECT_EQ(fsm.State(), c.state) << c.what;
  }
}

}  // namespace
}  // namespace ratimo::probe
