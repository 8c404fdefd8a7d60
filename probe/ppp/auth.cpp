/*
 * Drives the PAP and CHAP automata from received packets. Each Start call registers a demand on
 * the shared AuthDemands and sets the automaton's state. On success the demand is marked met,
 * which opens the automaton once it carries no other demand, and then the link is told through
 * Authenticated. On failure the code either closes LCP or raises the final status to the host. The
 * PAP authenticator refuses every login, while CHAP builds its challenge from the host's tick and
 * checks the peer's MD5 response against the first stored secret.
 */
#include "probe/ppp/auth.h"

#include <algorithm>
#include <cstring>

#include "probe/core/trace.h"
#include "lineprobe3.h"
#include "probe/wire/chap.h"
#include "probe/wire/pap.h"

namespace ratimo::probe {

namespace {

// The peer's sixth PAP request closes LCP; the first five are each answered with a Nak.
constexpr int kMaxRefusals = 5;
// The challenge length is the tick mod 25, raised to at least 16, so it lies in 16..24 bytes: tick
// 1007 gives 7, raised to 16, and tick 1020 gives 20.
constexpr std::size_t kShortestChallenge = 16;
constexpr std::size_t kChallengeSpread = 25;
constexpr char kRefusal[] = "Invalid username or password";
constexpr char kChapWelcome[] = " Welcome";
constexpr char kChapRefusal[] = " Invalid CHAP Response-Bye";

// The span stops before the terminator, so the peer gets the text without a trailing zero.
std::span<const std::uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

// The event carries the message's address as an integer, not a copy, so the bytes must stay valid
// for the duration of the call.
void PeerMessage(PppHost& host, std::span<const std::uint8_t> message) {
  host.Event(PPP_EVENT_SERVER_MESSAGE, static_cast<int>(message.size()),
               reinterpret_cast<std::intptr_t>(message.data()));
}

}  // namespace

// PAP

void Pap::SetUser(const char (&user)[128], const char (&password)[128]) {
  user_.assign(user, strnlen(user, sizeof user));
  password_.assign(password, strnlen(password, sizeof password));
}

void Pap::StartPeer() {
  demands_.Demand(fsm_, fsm_flag::kWeMustAuthenticate);
  // ReqSent is what lets a later Ack or Nak carrying this request's identifier be accepted.
  fsm_.SetState(FsmState::kReqSent);
  fsm_.SendConfigureRequest();
}

void Pap::StartAuthenticator() {
  demands_.Demand(fsm_, fsm_flag::kPeerMustAuthenticate);
  fsm_.SetState(FsmState::kListen);
  // Each authenticator run starts the refusal count over.
  refusals_ = 0;
}

std::optional<std::vector<std::uint8_t>> Pap::MakeRequest() { return wire::EmitPapRequest(user_, password_); }

void Pap::GaveUp() { link_.CloseLcp(); }

void Pap::Input(const wire::ControlPacket& packet) {
  switch (packet.Code()) {
    case wire::pap::kAuthenticateRequest: {
      // Requests are ignored unless the probe demanded that the peer authenticate.
      if (!(fsm_.Flags() & fsm_flag::kPeerMustAuthenticate)) return;
      if (++refusals_ > kMaxRefusals) {
        link_.CloseLcp();
        return;
      }
      host_.SendPacket(wire::ppp::kPap, wire::pap::kAuthenticateNak, packet.Identifier(),
                         wire::EmitPapMessage(kRefusal));
      return;
    }
    case wire::pap::kAuthenticateAck:
      // Only an Ack to the latest request, arriving while still in ReqSent, is taken; a repeated
      // Ack after Met has opened the automaton is ignored.
      if (packet.Identifier() != fsm_.LastRequestId() || fsm_.State() != FsmState::kReqSent) return;
      fsm_.StopTimer();
      host_.Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_SUCCESS, 0);
      demands_.Met(fsm_, fsm_flag::kWeMustAuthenticate);
      link_.Authenticated();
      return;
    case wire::pap::kAuthenticateNak: {
      if (packet.Identifier() != fsm_.LastRequestId() || fsm_.State() != FsmState::kReqSent) return;
      PeerMessage(host_, wire::ParsePapMessage(packet.Data()));
      host_.Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_FAILURE, 0);
      fsm_.StopTimer();
      // Listen stops any further request, and the credentials are wiped, so a retry needs SetUser
      // again.
      fsm_.SetState(FsmState::kListen);
      user_.clear();
      password_.clear();
      Trace(TraceLevel::kWarning, "PAP login attempt was NAKed\n");
      host_.RaiseSignal(PPP_STATUS_FINAL);
      return;
    }
    default:
      return;
  }
}

// CHAP

void Chap::StartPeer() {
  demands_.Demand(fsm_, fsm_flag::kWeMustAuthenticate);
  fsm_.SetState(FsmState::kListen);
}

void Chap::StartAuthenticator() {
  demands_.Demand(fsm_, fsm_flag::kPeerMustAuthenticate);
  fsm_.SetState(FsmState::kReqSent);
  fsm_.SendConfigureRequest();
}

std::optional<std::vector<std::uint8_t>> Chap::MakeRequest() {
  const std::string& name = machineName_;
  if (name.empty()) {
    Trace(TraceLevel::kError, "chap_makereq: NULL machinename\n");
    return std::nullopt;
  }
  const auto tick = static_cast<std::uint64_t>(host_.TickMs());
  std::size_t size = tick % kChallengeSpread;
  if (size < kShortestChallenge) size = kShortestChallenge;
  challenge_.resize(size);
  // Each byte XORs one of the tick's eight bytes, in turn, with i*37, kept to 8 bits: byte 9 is
  // the tick's second byte XOR 77. The challenge is kept for CheckResponse.
  for (std::size_t i = 0; i < size; ++i) challenge_[i] = static_cast<std::uint8_t>(tick >> (8 * (i % 8)) ^ i * 37);
  return wire::EmitChapValue(challenge_, name);
}

void Chap::GaveUp() { link_.CloseLcp(); }

void Chap::Input(const wire::ControlPacket& packet) {
  switch (packet.Code()) {
    case wire::chap::kChallenge:
      // An authenticator may challenge again at any time while the link is up (RFC 1994) and
      // drops a link whose answer does not come: every Challenge is answered.
      if (link_.AuthenticatesWith(wire::ppp::kChap)) AnswerChallenge(packet);
      return;
    case wire::chap::kResponse:
      if (fsm_.Flags() & fsm_flag::kPeerMustAuthenticate) CheckResponse(packet);
      return;
    case wire::chap::kSuccess:
      if (!(fsm_.Flags() & fsm_flag::kWeMustAuthenticate)) return;  // a later Challenge's: nothing changes
      host_.Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_SUCCESS, 0);
      demands_.Met(fsm_, fsm_flag::kWeMustAuthenticate);
      Trace(TraceLevel::kInfo, "chap_opening: call ppp_ready\n");
      link_.Authenticated();
      return;
    case wire::chap::kFailure:
      // Also after a later Challenge: the caller learns why the peer ends the link.
      if (!link_.AuthenticatesWith(wire::ppp::kChap)) return;
      Trace(TraceLevel::kWarning, "chap_proc: recvd FAILURE response to our CHALLENGE response\n");
      if (!packet.Data().empty()) PeerMessage(host_, packet.Data());
      host_.Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_FAILURE, 0);
      host_.RaiseSignal(PPP_STATUS_FINAL);
      return;
    default:
      return;
  }
}

void Chap::AnswerChallenge(const wire::ControlPacket& packet) {
  const auto challenge = wire::ParseChapValue(packet.Data());
  if (!challenge) {
    Trace(TraceLevel::kWarning, "chap_proc: chap_challenge failed\n");
    return;
  }
  if (!challenge->name.empty()) {
    // The name is held in a member string so the pointer given to the event outlives this call.
    challengerName_.assign(challenge->name.begin(), challenge->name.end());
    host_.Event(PPP_EVENT_SERVER_TEXT, static_cast<int>(challengerName_.size()),
                  reinterpret_cast<std::intptr_t>(challengerName_.c_str()));
  }
  const auto secret = secrets_.First();
  // With no secret, nothing is sent back to the peer.
  if (!secret) {
    Trace(TraceLevel::kWarning, "chap_challenge: hostname not in secret table:\n");
    Trace(TraceLevel::kWarning, "chap_proc: chap_challenge failed\n");
    return;
  }
  // The Response reuses the Challenge's identifier, which also enters the digest.
  const auto digest = ChapDigest(packet.Identifier(), *secret, challenge->value);
  host_.SendPacket(wire::ppp::kChap, wire::chap::kResponse, packet.Identifier(),
                     wire::EmitChapValue(digest, machineName_));
}

void Chap::CheckResponse(const wire::ControlPacket& packet) {
  // A Response to anything but our last Challenge closes LCP outright rather than being ignored.
  if (packet.Identifier() != fsm_.LastRequestId()) {
    link_.CloseLcp();
    return;
  }
  const auto response = wire::ParseChapValue(packet.Data());
  const auto secret = secrets_.First();
  bool good = false;
  // The digest is compared only when the Response parses, a secret exists and the value has the
  // MD5 size, so std::equal stays within the value; every other case counts as a failure.
  if (response && secret && response->value.size() == wire::chap::kMd5Size) {
    const auto expected = ChapDigest(packet.Identifier(), *secret, challenge_);
    good = std::equal(expected.begin(), expected.end(), response->value.begin());
  }
  // The timer stops for both outcomes, so the Challenge is not repeated once a Response has been
  // judged.
  fsm_.StopTimer();
  if (!good) {
    host_.SendPacket(wire::ppp::kChap, wire::chap::kFailure, packet.Identifier(), Bytes(kChapRefusal));
    link_.CloseLcp();
    return;
  }
  host_.SendPacket(wire::ppp::kChap, wire::chap::kSuccess, packet.Identifier(), Bytes(kChapWelcome));
  demands_.Met(fsm_, fsm_flag::kPeerMustAuthenticate);
  link_.Authenticated();
}

}  // namespace ratimo::probe
