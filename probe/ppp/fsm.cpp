/*
 * A PPP option-negotiation automaton, one instance per control protocol, with constants in `k_`
 * (protocol number, recognised codes, retry counts, restart interval). It hands option content to
 * `protocol_` and packets, identifiers and timers to `host_`. Open, Start, Close and Down are
 * administrative events; Input checks a received code and Dispatch changes state per packet.
 * Timeouts come back through TimerFired. `restart_` counts the Configure- or Terminate-Requests
 * still allowed, and `protocol_` hears Starting, Opening, Closing, Stopping and GaveUp as the
 * state changes.
 */
#include "probe/ppp/fsm.h"

#include "probe/core/trace.h"
#include "probe/wire/lcp.h"

namespace ratimo::probe {

namespace cp = wire::cp;

// Default: acknowledge every request, echoing its options back.
FsmProtocol::Answer FsmProtocol::CheckRequest(std::span<const std::uint8_t> options) {
  return {cp::kConfigureAck, std::vector<std::uint8_t>(options.begin(), options.end())};
}

// Unlike Reset, this also clears the open flags, so the automaton ends Initial rather than Listen.
void Fsm::Initialise() {
  StopTimer();
  state_ = FsmState::kInitial;
  flags_ = 0;
  restart_ = k_.maxConfigureRequests;
  nakCount_ = k_.maxNaks;
}

void Fsm::Reset() {
  // Keeps the open flags: an opened automaton waits in Listen for the next request.
  state_ = (flags_ & (fsm_flag::kActiveOpen | fsm_flag::kPassiveOpen)) ? FsmState::kListen : FsmState::kInitial;
  restart_ = k_.maxConfigureRequests;
  nakCount_ = k_.maxNaks;
  protocol_.Reset();
}

// Only marks the automaton open. Nothing is sent until Start or a peer's Configure-Request.
void Fsm::Open(bool active) {
  flags_ |= active ? fsm_flag::kActiveOpen : fsm_flag::kPassiveOpen;
  if (state_ == FsmState::kInitial) state_ = FsmState::kListen;
}

// Ignored while negotiating or Opened, so a running exchange is never restarted. A passive open
// stays in Listen.
void Fsm::Start() {
  if (state_ != FsmState::kInitial && state_ != FsmState::kListen && state_ != FsmState::kTermSent) return;
  StopTimer();
  Reset();
  if (!(flags_ & fsm_flag::kActiveOpen)) return;
  BeginNegotiation();
}

// Leaves without sending a Terminate-Request. Closing runs only if the automaton was Opened.
void Fsm::Down() {
  if (state_ == FsmState::kOpened) protocol_.Closing();
  StopTimer();
  Reset();
}

void Fsm::Close() {
  // Open flags are cleared first, so the final Reset lands in Initial.
  flags_ &= static_cast<std::uint8_t>(~(fsm_flag::kActiveOpen | fsm_flag::kPassiveOpen));
  switch (state_) {
    case FsmState::kListen:
      state_ = FsmState::kInitial;
      break;
    case FsmState::kReqSent:
    case FsmState::kAckRcvd:
      // The running timer ends it.
      state_ = FsmState::kTermSent;
      restart_ = 0;
      break;
    case FsmState::kOpened:
      protocol_.Closing();
      [[fallthrough]];
    case FsmState::kAckSent:
      state_ = FsmState::kTermSent;
      // With `maxTerminateRequests` 2, one request goes now (`restart_` 1), one on the next
      // timeout (0), and the timeout after that gives up.
      restart_ = k_.maxTerminateRequests;
      SendTerminateRequest();
      break;
    default:
      break;
  }
}

void Fsm::RestartTimer() {
  StopTimer();
  // The captured generation lets TimerFired ignore a callback from a cancelled or replaced timer.
  timer_ = host_.ScheduleTimer(k_.restartMs, [this, generation = timerGeneration_] { TimerFired(generation); });
}

void Fsm::StopTimer() {
  if (timer_) host_.CancelTimer(timer_);
  timer_ = 0;
  ++timerGeneration_;
}

void Fsm::TimerFired(std::uint64_t generation) {
  if (!timer_ || generation != timerGeneration_) return;
  timer_ = 0;
  ++timerGeneration_;
  Timeout();
}

// With `maxConfigureRequests` 10, ten requests go out. The tenth leaves `restart_` 0 and no new
// timer is set, so its timeout gives up. The timer restarts before MakeRequest, so a failed
// request is retried on timeout.
void Fsm::SendConfigureRequest() {
  if (restart_ == 0) return;
  --restart_;
  RestartTimer();
  auto request = protocol_.MakeRequest();
  if (!request) {
    Trace(TraceLevel::kError, "fsm_sendreq: makereq failed\n");
    return;
  }
  lastRequestId_ = host_.NextIdentifier();
  host_.SendPacket(k_.protocol, cp::kConfigureRequest, lastRequestId_, *request);
}

void Fsm::SendTerminateRequest() {
  --restart_;
  RestartTimer();
  lastRequestId_ = host_.NextIdentifier();
  host_.SendPacket(k_.protocol, cp::kTerminateRequest, lastRequestId_, {});
}

void Fsm::Timeout() {
  switch (state_) {
    case FsmState::kReqSent:
    case FsmState::kAckRcvd:
    case FsmState::kAckSent:
      if (restart_ == 0) {
        Reset();
        protocol_.GaveUp();
        return;
      }
      SendConfigureRequest();
      // A new request supersedes the one already acked, so AckRcvd goes back to ReqSent.
      if (state_ == FsmState::kAckRcvd) state_ = FsmState::kReqSent;
      break;
    case FsmState::kTermSent:
      if (restart_ > 0) {
        SendTerminateRequest();
        return;
      }
      // Terminate-Requests exhausted: the automaton stops and reports PPP_STATUS_TIMED_OUT, which
      // also ends a Close from ReqSent or AckRcvd.
      protocol_.Stopping();
      Reset();
      Trace(TraceLevel::kWarning, "OS_SET_PPP_SIGNAL(pi,SIG_TIMEOUT)\n");
      host_.RaiseSignal(PPP_STATUS_TIMED_OUT);
      break;
    default:
      break;
  }
}

void Fsm::Input(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> packet) {
  // Code 0 is tested before the shift. Any rejected code is answered with a Code-Reject carrying
  // the whole packet, and a negotiating or open automaton falls back to Listen.
  if (code == 0 || code > cp::kIdentification || !(k_.recognisedCodes & (1u << code))) {
    host_.SendPacket(k_.protocol, cp::kCodeReject, host_.NextIdentifier(), packet);
    if (state_ == FsmState::kReqSent || state_ == FsmState::kAckRcvd || state_ == FsmState::kAckSent ||
        state_ == FsmState::kOpened)
      state_ = FsmState::kListen;
    return;
  }
  // When `repeatOnPeersFirstRequest` is set, the peer's first request in ReqSent makes us resend
  // our own before answering. BeginNegotiation clears `heardPeer_`.
  if (!heardPeer_ && code == cp::kConfigureRequest && state_ == FsmState::kReqSent && k_.repeatOnPeersFirstRequest)
    SendConfigureRequest();
  Dispatch(code, identifier, data);
  // Also after a negotiation this packet began.
  heardPeer_ = true;
}

void Fsm::Dispatch(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data) {
  switch (code) {
    case cp::kConfigureRequest:
      OnConfigureRequest(identifier, data);
      break;
    case cp::kConfigureAck:
      OnConfigureAck(identifier, data);
      break;
    case cp::kConfigureNak:
    case cp::kConfigureReject:
      OnNakOrReject(code, identifier, data);
      break;
    case cp::kTerminateRequest:
      OnTerminateRequest(identifier);
      break;
    case cp::kTerminateAck:
      OnTerminateAck();
      break;
    case cp::kCodeReject:
      protocol_.Stopping();
      StopTimer();
      Reset();
      break;
    case cp::kEchoRequest:
      OnEchoRequest(identifier, data);
      break;
    default:  // Protocol-Reject, Echo-Reply, Discard-Request, Identification
      break;
  }
}

// A code of 0 from CheckRequest means no reply is sent and the state does not change. Otherwise
// the answer reuses the peer's identifier, and true means it was an Ack.
std::optional<bool> Fsm::AnswerRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  auto answer = protocol_.CheckRequest(data);
  if (answer.code == 0) return std::nullopt;
  host_.SendPacket(k_.protocol, answer.code, identifier, answer.options);
  return answer.code == cp::kConfigureAck;
}

// Initial answers with a Terminate-Ack. Listen starts our own negotiation before answering, Opened
// renegotiates, and TermSent ignores the request. AckRcvd opens on an Ack and otherwise restarts
// its timer; other states go to AckSent or ReqSent.
void Fsm::OnConfigureRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  switch (state_) {
    case FsmState::kInitial:
      host_.SendPacket(k_.protocol, cp::kTerminateAck, identifier, {});
      return;
    case FsmState::kListen:
      BeginNegotiation();
      break;
    case FsmState::kOpened:
      RestartFromOpened();
      break;
    case FsmState::kTermSent:
      return;
    default:
      break;
  }
  const auto acked = AnswerRequest(identifier, data);
  if (!acked) return;
  if (state_ == FsmState::kAckRcvd) {
    if (*acked) {
      StopTimer();
      state_ = FsmState::kOpened;
      protocol_.Opening();
    } else {
      RestartTimer();
    }
    return;
  }
  state_ = *acked ? FsmState::kAckSent : FsmState::kReqSent;
}

// Sets ReqSent even if SendConfigureRequest sent nothing because `restart_` was 0.
void Fsm::BeginNegotiation() {
  heardPeer_ = false;
  protocol_.Starting();
  SendConfigureRequest();
  state_ = FsmState::kReqSent;
}

void Fsm::RestartFromOpened() {
  protocol_.Closing();
  Reset();
  BeginNegotiation();
}

// A valid Ack in ReqSent refills the retry count for the rest of the exchange. A duplicate Ack in
// AckRcvd restarts negotiation.
void Fsm::OnConfigureAck(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  switch (state_) {
    case FsmState::kInitial:
    case FsmState::kListen:
      host_.SendPacket(k_.protocol, cp::kTerminateAck, identifier, {});
      break;
    case FsmState::kReqSent:
      if (protocol_.CheckAck(identifier, data)) {
        restart_ = k_.maxConfigureRequests;
        state_ = FsmState::kAckRcvd;
      }
      break;
    case FsmState::kAckRcvd:
      SendConfigureRequest();
      state_ = FsmState::kReqSent;
      break;
    case FsmState::kAckSent:
      if (protocol_.CheckAck(identifier, data)) {
        StopTimer();
        state_ = FsmState::kOpened;
        protocol_.Opening();
      }
      break;
    case FsmState::kOpened:
      RestartFromOpened();
      break;
    case FsmState::kTermSent:
      break;
  }
}

// In ReqSent or AckSent a new request goes out only when the protocol accepts the Nak or Reject.
// In AckRcvd one always goes out.
void Fsm::OnNakOrReject(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const auto check = [&] {
    return code == cp::kConfigureNak ? protocol_.CheckNak(identifier, data) : protocol_.CheckReject(identifier, data);
  };
  switch (state_) {
    case FsmState::kInitial:
    case FsmState::kListen:
      host_.SendPacket(k_.protocol, cp::kTerminateAck, identifier, {});
      break;
    case FsmState::kReqSent:
    case FsmState::kAckSent:
      if (check()) SendConfigureRequest();
      break;
    case FsmState::kAckRcvd:
      SendConfigureRequest();
      state_ = FsmState::kReqSent;
      break;
    case FsmState::kOpened:
      RestartFromOpened();
      break;
    case FsmState::kTermSent:
      break;
  }
}

// Every Terminate-Request is acked and reported to the host. An Opened automaton stops and resets
// to Listen or Initial according to its flags.
void Fsm::OnTerminateRequest(std::uint8_t identifier) {
  host_.SendPacket(k_.protocol, cp::kTerminateAck, identifier, {});
  if (state_ == FsmState::kOpened) {
    protocol_.Closing();
    protocol_.Stopping();
    Reset();
  } else if (state_ == FsmState::kAckRcvd || state_ == FsmState::kAckSent) {
    state_ = FsmState::kReqSent;
  }
  host_.PeerTerminated();
}

// An ack in TermSent ends the close. An ack in Opened restarts negotiation without Starting.
void Fsm::OnTerminateAck() {
  switch (state_) {
    case FsmState::kAckRcvd:
    case FsmState::kAckSent:
      state_ = FsmState::kReqSent;
      break;
    case FsmState::kOpened:
      protocol_.Closing();
      Reset();
      SendConfigureRequest();
      state_ = FsmState::kReqSent;
      break;
    case FsmState::kTermSent:
      StopTimer();
      protocol_.Stopping();
      Reset();
      break;
    default:
      break;
  }
}

// Only Opened hands echoes to the protocol. Initial and Listen answer with a Terminate-Ack; other
// states ignore them.
void Fsm::OnEchoRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  if (state_ == FsmState::kInitial || state_ == FsmState::kListen) {
    host_.SendPacket(k_.protocol, cp::kTerminateAck, identifier, {});
    return;
  }
  if (state_ == FsmState::kOpened) protocol_.EchoRequest(identifier, data);
}

}  // namespace ratimo::probe
