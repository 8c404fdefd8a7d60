#include "probe/ppp/auth.h"

#include <algorithm>
#include <cstring>

#include "probe/core/trace.h"
#include "probe/ppp/engine.h"
#include "probe/wire/chap.h"
#include "probe/wire/pap.h"

namespace ratimo::probe {

namespace {

constexpr int kMaxRefusals = 5;
constexpr std::size_t kShortestChallenge = 16;
constexpr std::size_t kChallengeSpread = 25;
constexpr char kRefusal[] = "Invalid username or password";
constexpr char kChapWelcome[] = " Welcome";
constexpr char kChapRefusal[] = " Invalid CHAP Response-Bye";

std::span<const std::uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

void PeerMessage(PppEngine& engine, std::span<const std::uint8_t> message) {
  engine.Event(PPP_EVENT_SERVER_MESSAGE, static_cast<int>(message.size()),
               reinterpret_cast<std::intptr_t>(message.data()));
}

}  // namespace

// PAP

void Pap::SetUser(const char (&user)[128], const char (&password)[128]) {
  user_.assign(user, strnlen(user, sizeof user));
  password_.assign(password, strnlen(password, sizeof password));
}

void Pap::StartPeer() {
  Fsm& fsm = *engine_.PapFsm();
  fsm.SetFlags(fsm_flag::kWeMustAuthenticate);
  engine_.SetPending(fsm_flag::kWeMustAuthenticate);
  fsm.SetState(FsmState::kReqSent);
  fsm.SendConfigureRequest();
}

void Pap::StartAuthenticator() {
  Fsm& fsm = *engine_.PapFsm();
  fsm.SetFlags(fsm_flag::kPeerMustAuthenticate);
  engine_.SetPending(fsm_flag::kPeerMustAuthenticate);
  fsm.SetState(FsmState::kListen);
  refusals_ = 0;
}

std::optional<std::vector<std::uint8_t>> Pap::MakeRequest() { return wire::EmitPapRequest(user_, password_); }

void Pap::GaveUp() { engine_.CloseLcp(); }

void Pap::Input(const wire::ControlPacket& packet) {
  Fsm& fsm = *engine_.PapFsm();
  switch (packet.Code()) {
    case wire::pap::kAuthenticateRequest: {
      if (!(fsm.Flags() & fsm_flag::kPeerMustAuthenticate)) return;
      if (++refusals_ > kMaxRefusals) {
        engine_.CloseLcp();
        return;
      }
      engine_.SendPacket(wire::ppp::kPap, wire::pap::kAuthenticateNak, packet.Identifier(),
                         wire::EmitPapMessage(kRefusal));
      return;
    }
    case wire::pap::kAuthenticateAck:
      if (packet.Identifier() != fsm.LastRequestId() || fsm.State() != FsmState::kReqSent) return;
      fsm.StopTimer();
      engine_.Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_SUCCESS, 0);
      fsm.ClearFlags(fsm_flag::kWeMustAuthenticate);
      engine_.ClearPending(fsm_flag::kWeMustAuthenticate);
      if (!(fsm.Flags() & (fsm_flag::kWeMustAuthenticate | fsm_flag::kPeerMustAuthenticate)))
        fsm.SetState(FsmState::kOpened);
      engine_.Ready();
      return;
    case wire::pap::kAuthenticateNak: {
      if (packet.Identifier() != fsm.LastRequestId() || fsm.State() != FsmState::kReqSent) return;
      PeerMessage(engine_, wire::ParsePapMessage(packet.Data()));
      engine_.Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_FAILURE, 0);
      fsm.StopTimer();
      fsm.SetState(FsmState::kListen);
      user_.clear();
      password_.clear();
      Trace(TraceLevel::kWarning, "PAP login attempt was NAKed\n");
      engine_.RaiseSignal(PPP_STATUS_FINAL);
      return;
    }
    default:
      return;
  }
}

// CHAP

void Chap::StartPeer() {
  Fsm& fsm = *engine_.ChapFsm();
  fsm.SetFlags(fsm_flag::kWeMustAuthenticate);
  engine_.SetPending(fsm_flag::kWeMustAuthenticate);
  fsm.SetState(FsmState::kListen);
}

void Chap::StartAuthenticator() {
  Fsm& fsm = *engine_.ChapFsm();
  fsm.SetFlags(fsm_flag::kPeerMustAuthenticate);
  engine_.SetPending(fsm_flag::kPeerMustAuthenticate);
  fsm.SetState(FsmState::kReqSent);
  fsm.SendConfigureRequest();
}

std::optional<std::vector<std::uint8_t>> Chap::MakeRequest() {
  const std::string& name = engine_.MachineName();
  if (name.empty()) {
    Trace(TraceLevel::kError, "chap_makereq: NULL machinename\n");
    return std::nullopt;
  }
  const auto tick = static_cast<std::uint64_t>(engine_.TickMs());
  std::size_t size = tick % kChallengeSpread;
  if (size < kShortestChallenge) size = kShortestChallenge;
  challenge_.resize(size);
  for (std::size_t i = 0; i < size; ++i) challenge_[i] = static_cast<std::uint8_t>(tick >> (8 * (i % 8)) ^ i * 37);
  return wire::EmitChapValue(challenge_, name);
}

void Chap::GaveUp() { engine_.CloseLcp(); }

void Chap::Input(const wire::ControlPacket& packet) {
  Fsm& fsm = *engine_.ChapFsm();
  switch (packet.Code()) {
    case wire::chap::kChallenge:
      // An authenticator may challenge again at any time while the link is up (RFC 1994) and
      // drops a link whose answer does not come: every Challenge is answered.
      if (engine_.AuthenticatesWith(wire::ppp::kChap)) AnswerChallenge(packet);
      return;
    case wire::chap::kResponse:
      if (fsm.Flags() & fsm_flag::kPeerMustAuthenticate) CheckResponse(packet);
      return;
    case wire::chap::kSuccess:
      if (!(fsm.Flags() & fsm_flag::kWeMustAuthenticate)) return;  // a later Challenge's: nothing changes
      engine_.Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_SUCCESS, 0);
      fsm.ClearFlags(fsm_flag::kWeMustAuthenticate);
      engine_.ClearPending(fsm_flag::kWeMustAuthenticate);
      Trace(TraceLevel::kInfo, "chap_opening: call ppp_ready\n");
      if (!(fsm.Flags() & fsm_flag::kPeerMustAuthenticate)) fsm.SetState(FsmState::kOpened);
      engine_.Ready();
      return;
    case wire::chap::kFailure:
      // Also after a later Challenge: the caller learns why the peer ends the link.
      if (!engine_.AuthenticatesWith(wire::ppp::kChap)) return;
      Trace(TraceLevel::kWarning, "chap_proc: recvd FAILURE response to our CHALLENGE response\n");
      if (!packet.Data().empty()) PeerMessage(engine_, packet.Data());
      engine_.Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_FAILURE, 0);
      engine_.RaiseSignal(PPP_STATUS_FINAL);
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
    challengerName_.assign(challenge->name.begin(), challenge->name.end());
    engine_.Event(PPP_EVENT_SERVER_TEXT, static_cast<int>(challengerName_.size()),
                  reinterpret_cast<std::intptr_t>(challengerName_.c_str()));
  }
  const auto secret = engine_.Secrets().First();
  if (!secret) {
    Trace(TraceLevel::kWarning, "chap_challenge: hostname not in secret table:\n");
    Trace(TraceLevel::kWarning, "chap_proc: chap_challenge failed\n");
    return;
  }
  const auto digest = ChapDigest(packet.Identifier(), *secret, challenge->value);
  engine_.SendPacket(wire::ppp::kChap, wire::chap::kResponse, packet.Identifier(),
                     wire::EmitChapValue(digest, engine_.MachineName()));
}

void Chap::CheckResponse(const wire::ControlPacket& packet) {
  Fsm& fsm = *engine_.ChapFsm();
  if (packet.Identifier() != fsm.LastRequestId()) {
    engine_.CloseLcp();
    return;
  }
  const auto response = wire::ParseChapValue(packet.Data());
  const auto secret = engine_.Secrets().First();
  bool good = false;
  if (response && secret && response->value.size() == wire::chap::kMd5Size) {
    const auto expected = ChapDigest(packet.Identifier(), *secret, challenge_);
    good = std::equal(expected.begin(), expected.end(), response->value.begin());
  }
  fsm.StopTimer();
  if (!good) {
    engine_.SendPacket(wire::ppp::kChap, wire::chap::kFailure, packet.Identifier(), Bytes(kChapRefusal));
    engine_.CloseLcp();
    return;
  }
  engine_.SendPacket(wire::ppp::kChap, wire::chap::kSuccess, packet.Identifier(), Bytes(kChapWelcome));
  fsm.ClearFlags(fsm_flag::kPeerMustAuthenticate);
  engine_.ClearPending(fsm_flag::kPeerMustAuthenticate);
  if (!(fsm.Flags() & fsm_flag::kWeMustAuthenticate)) fsm.SetState(FsmState::kOpened);
  engine_.Ready();
}

}  // namespace ratimo::probe
