/*
 * Runs one PPP negotiation over a PPPoE session. RunTest opens IPCP and LCP, starts LCP, then
 * blocks on `signal_` until a result is raised or kTestLimitMs pass. Incoming frames go through
 * SessionFrame, which parses the protocol field and routes them in Dispatch: control packets go to
 * the automata, and IP or decompressed VJ datagrams come back to be passed to `ipInput_` once the
 * lock is released. Frames, exported calls and timer expiries all take `mutex_`, so the PppHost
 * and PppLink overrides always run with it held. `lastSignal_` carries the outcome from those
 * callbacks to the waiting RunTest.
 */
#include "probe/ppp/engine.h"

#include <algorithm>
#include <array>

#include "probe/core/trace.h"
#include "probe/ppp/config_request.h"
#include "probe/wire/bytes.h"
#include "probe/wire/ipv4.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

namespace {

namespace cp = wire::cp;
namespace proto = wire::ppp;

// Every outgoing frame is built in a stack buffer of this size, the largest PPPoE payload.
constexpr std::size_t kScratchSize = wire::pppoe::kMaxPayload;

}  // namespace

PppEngine::PppEngine(Timers& timers) : timers_(timers) { Reinitialise(); }

// Cancels each automaton's pending timer. StopTimer also bumps its generation, so an expiry
// already queued finds a stale generation and does nothing.
PppEngine::~PppEngine() {
  std::lock_guard lock(mutex_);
  for (Fsm* fsm : Automata()) fsm->StopTimer();
}

// Sets the Dead phase, default LCP and IPCP options, no CHAP secrets, every automaton Initial with
// open flags cleared, and no pending authentication demands. Init and TakeDown both call it, so
// options set by Config must be applied after Init and are lost after a failed run or Deinit.
void PppEngine::Reinitialise() {
  phase_ = PppPhase::kDead;
  lcp_.SetDefaults();
  ipcp_.SetDefaults();
  chap_.Secrets().Clear();
  for (Fsm* fsm : Automata()) fsm->Initialise();
  demands_.Clear();
}

// Both flags are cleared first, so a rejected callback leaves the engine refusing RunTest until a
// later successful Init.
int PppEngine::Init(PppEventCallback callback) {
  std::lock_guard lock(mutex_);
  running_ = false;
  initialised_ = false;
  if (!callback) return PPP_RESULT_FAILED;
  callback_ = callback;
  signal_.Reset();
  lastSignal_ = PPP_STATUS_NONE;
  Reinitialise();
  initialised_ = true;
  return PPP_RESULT_OK;
}

// The lock keeps option changes from racing a frame on the receive thread. This must follow Init,
// whose Reinitialise restores the defaults.
int PppEngine::Config(const PppConfigRequest* request) {
  if (!request) return PPP_RESULT_FAILED;
  std::lock_guard lock(mutex_);
  return ApplyConfigRequest(*request, {lcp_, ipcp_, pap_, chap_});
}

// Takes the lock only to read the state, so the receive and timer threads can finish the Terminate
// exchange meanwhile. With 30000 and 1000 the state is read at waited 0, 1000, ... 30000, and the
// read at 30000 sets `failed`. If `failed` is already set on entry, the loop never runs.
void PppEngine::WaitWhileTermSent(const Fsm& fsm, bool& failed) {
  for (std::int64_t waited = 0; !failed; waited += kTermSentPollMs) {
    {
      std::lock_guard lock(mutex_);
      if (fsm.State() != FsmState::kTermSent) return;
    }
    if (waited >= kTestLimitMs) {
      failed = true;
      return;
    }
    // A local rendezvous nothing else can signal, so this is a timed sleep on the probe's timers.
    Rendezvous pause;
    pause.Wait(timers_, kTermSentPollMs);
  }
}

int PppEngine::RunTest(ISessionSender& sender) {
  {
    std::lock_guard lock(mutex_);
    if (!initialised_) {
      Trace(TraceLevel::kError, "PPP Init not called\n");
      return PPP_RESULT_FAILED;
    }
    sender_ = &sender;
    running_ = true;
    // Stops the decompressor left from the previous IPCP session before a new one can be
    // negotiated.
    ipcp_.Decompressor().Stop();
    ipcpFsm_.Open(true);
    // IPCP starts here only when a link is already in the network phase. Otherwise Authenticated
    // starts it once LCP opens.
    if (phase_ == PppPhase::kNetwork) ipcpFsm_.Start();
  }
  bool failed = false;
  WaitWhileTermSent(ipcpFsm_, failed);
  {
    std::lock_guard lock(mutex_);
    // After any IPCP Terminate exchange ends, IPCP is forced back to Initial before LCP is
    // handled.
    if (!failed) ipcpFsm_.SetState(FsmState::kInitial);
  }
  WaitWhileTermSent(lcpFsm_, failed);
  if (!failed) {
    std::lock_guard lock(mutex_);
    // Start ignores an Opened automaton, so an LCP left open by an earlier run is taken down
    // first. Its Closing also takes IPCP down through LcpClosing.
    if (lcpFsm_.State() == FsmState::kOpened) lcpFsm_.Down();
    lcpFsm_.Open(true);
    // Cleared immediately before Start, so only results of this negotiation end the wait below.
    signal_.Reset();
    lastSignal_ = PPP_STATUS_NONE;
    lcpFsm_.Start();
  }
  if (!failed) signal_.Wait(timers_, kTestLimitMs);

  std::lock_guard lock(mutex_);
  // A result raised while this thread woke up still counts.
  const bool signalled = !failed && lastSignal_ != PPP_STATUS_NONE;
  // Success needs both a raised result and an opened IPCP. A result such as PPP_STATUS_ABORTED or
  // PPP_STATUS_TIMED_OUT leaves IPCP short of Opened and falls through to the failure path.
  if (signalled && ipcpFsm_.State() == FsmState::kOpened) {
    Event(PPP_EVENT_NEGOTIATION_STATUS, PPP_STATUS_RUN_SUCCEEDED, 0);
    ReportLcpOptions();
    Trace(TraceLevel::kInfo, "at_lcp_get_option OK\n");
    return PPP_RESULT_OK;
  }
  Trace(TraceLevel::kWarning, "PPP open timeout - IPCP state = %d\n", static_cast<int>(ipcpFsm_.State()));
  Trace(TraceLevel::kWarning, "PPP open timeout - LCP  state = %d\n", static_cast<int>(lcpFsm_.State()));
  // The time limit is a result of its own: without it a caller that waits for the status
  // would read "none" after a silent peer.
  if (!signalled) RaiseSignal(PPP_STATUS_TIMED_OUT);
  ReportLcpOptions();
  TakeDown();
  Trace(TraceLevel::kError, "at_lcp_open failed\n");
  // Clearing `running_` makes SessionFrame and SendPacket ignore the session. On success it stays
  // set so SendIp keeps working.
  running_ = false;
  return PPP_RESULT_FAILED;
}

// Down runs each Opened automaton's Closing before Reinitialise puts it back to Initial. IPCP goes
// first so its Closing runs before LCP's takes it down.
void PppEngine::TakeDown() {
  ipcpFsm_.Down();
  lcpFsm_.Down();
  Reinitialise();
  lcpFsm_.Close();
  ipcpFsm_.Close();
}

int PppEngine::Deinit() {
  std::lock_guard lock(mutex_);
  TakeDown();
  running_ = false;
  initialised_ = false;
  return PPP_RESULT_OK;
}

// The MRU reported is ours when we negotiated it, else the peer's. Authentication is reported as
// the peer's value, the protocol we answer with in LcpOpened. PFC and ACFC are reported as 1 only
// when we negotiated them.
void PppEngine::ReportLcpOptions() {
  const LcpValues& local = lcp_.local.work;
  const LcpValues& remote = lcp_.remote.work;
  if (local.negotiate & OptionBit(wire::lcp::kMru))
    Event(PPP_EVENT_LCP_OPTION, wire::lcp::kMru, local.mru);
  else if (remote.negotiate & OptionBit(wire::lcp::kMru))
    Event(PPP_EVENT_LCP_OPTION, wire::lcp::kMru, remote.mru);
  if (remote.negotiate & OptionBit(wire::lcp::kAuthentication))
    Event(PPP_EVENT_LCP_OPTION, wire::lcp::kAuthentication, remote.authentication);
  for (unsigned option : {wire::lcp::kProtocolCompression, wire::lcp::kAddressControlCompression})
    if (local.negotiate & OptionBit(option)) Event(PPP_EVENT_LCP_OPTION, static_cast<int>(option), 1);
}

PppEngine::Snapshot PppEngine::State() {
  std::lock_guard lock(mutex_);
  return {lcpFsm_.State(), ipcpFsm_.State(), phase_, lastSignal_, mtu_};
}

VjDecompressor::Counters PppEngine::CompressionCounters() {
  std::lock_guard lock(mutex_);
  return ipcp_.Decompressor().Stats();
}

void PppEngine::SetIpInput(std::function<void(std::span<const std::uint8_t>)> input) {
  std::lock_guard lock(mutex_);
  ipInput_ = std::move(input);
}

// Refuses unless a run is active, a sender is set and IPCP is Opened. EmitFrame returns 0 when the
// datagram does not fit the scratch buffer.
int PppEngine::SendIp(std::span<const std::uint8_t> datagram) {
  std::lock_guard lock(mutex_);
  if (!running_ || !sender_ || ipcpFsm_.State() != FsmState::kOpened) return session_result::kNoSession;
  std::array<std::uint8_t, kScratchSize> frame;
  const std::size_t size = wire::EmitFrame(frame, proto::kIp, datagram);
  if (!size) return session_result::kBadLength;
  return sender_->SendSession(std::span<const std::uint8_t>(frame).first(size));
}

void PppEngine::SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t identifier,
                           std::span<const std::uint8_t> data) {
  // Checked before `running_`, so a bogus code is traced even when no session is up. Otherwise,
  // with no run active, packets are dropped silently.
  if (code < cp::kConfigureRequest || code > cp::kIdentification) {
    Trace(TraceLevel::kError, "PPP: Send with bogus code\n");
    return;
  }
  if (!running_ || !sender_) return;
  std::array<std::uint8_t, kScratchSize> scratch;
  const std::size_t size = wire::EmitControlPacket(scratch, protocol, code, identifier, data);
  if (size) sender_->SendSession(std::span<const std::uint8_t>(scratch).first(size));
}

// Expiries run on the timer thread under the engine's lock, so automaton timeouts are serialised
// with frames and exported calls.
Timers::Id PppEngine::ScheduleTimer(std::int64_t delayMs, std::function<void()> expiry) {
  return timers_.After(delayMs, [this, expiry = std::move(expiry)] {
    std::lock_guard lock(mutex_);
    expiry();
  });
}

// Always called with `mutex_` held, so the callback must not call Init, Config, RunTest, Deinit or
// any other entry that takes this non-recursive mutex.
void PppEngine::Event(int event, int detail, std::intptr_t value) {
  if (callback_) callback_(event, detail, value);
}

// Any raised result wakes RunTest; RunTest then decides success by also checking IPCP's state.
void PppEngine::RaiseSignal(int signal) {
  Event(PPP_EVENT_NEGOTIATION_STATUS, signal, 0);
  lastSignal_ = signal;
  signal_.Signal();
}

// Reached from any automaton that receives a Terminate-Request. After PPP_STATUS_FINAL it is
// ignored; otherwise it reports an LCP failure and ends a waiting RunTest.
void PppEngine::PeerTerminated() {
  if (lastSignal_ == PPP_STATUS_FINAL) return;
  Event(PPP_EVENT_PHASE, PPP_PHASE_LCP_FAILURE, 0);
  RaiseSignal(PPP_STATUS_ABORTED);
}

// The negotiated local MRU becomes the MTU that State reports.
void PppEngine::LcpOpened() {
  mtu_ = lcp_.local.work.mru;
  phase_ = PppPhase::kAuthenticate;
  // Cleared before either side of authentication starts, so Authenticated at the end moves on to
  // IPCP only if the starts below left something pending.
  demands_.Clear();
  const LcpValues& local = lcp_.local.work;
  const LcpValues& remote = lcp_.remote.work;
  const auto authBit = OptionBit(wire::lcp::kAuthentication);
  // Our own request: the peer must authenticate to us with CHAP, or otherwise PAP.
  if (local.negotiate & authBit) {
    if (local.authentication == proto::kChap) chap_.StartAuthenticator();
    else pap_.StartAuthenticator();
  }
  // The peer's request: we authenticate to it, and the caller is told which protocol starts.
  if (remote.negotiate & authBit) {
    if (remote.authentication == proto::kChap) {
      Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_START, 0);
      chap_.StartPeer();
    } else {
      Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_START, 0);
      pap_.StartPeer();
    }
  }
  Authenticated();
}

// Takes IPCP down, and stops the PAP and CHAP automata with their demand flags cleared, so a later
// LCP opening starts authentication fresh.
void PppEngine::LcpClosing() {
  phase_ = PppPhase::kTerminate;
  ipcpFsm_.Down();
  for (Fsm* fsm : {&papFsm_, &chapFsm_}) {
    fsm->StopTimer();
    fsm->SetState(FsmState::kInitial);
    fsm->ClearFlags(fsm_flag::kAuthDemands);
  }
}

// Called on LCP opening and again as authentication finishes. It proceeds only when no demand is
// pending. An IPCP that nobody opened makes the opened, authenticated link the success.
void PppEngine::Authenticated() {
  if (demands_.Pending()) return;
  phase_ = PppPhase::kNetwork;
  if (!(ipcpFsm_.Flags() & (fsm_flag::kActiveOpen | fsm_flag::kPassiveOpen))) {
    RaiseSignal(PPP_STATUS_SUCCESS);
    return;
  }
  ipcpFsm_.Open(true);
  ipcpFsm_.Start();
}

// `copy` holds a decompressed VJ datagram until after the lock is released. `input` is copied
// under the lock, so SetIpInput on another thread cannot change it mid-call.
void PppEngine::SessionFrame(std::span<const std::uint8_t> ppp) {
  std::array<std::uint8_t, VjDecompressor::kMaxDatagram> copy;
  std::span<const std::uint8_t> datagram;
  std::function<void(std::span<const std::uint8_t>)> input;
  {
    std::lock_guard lock(mutex_);
    Event(PPP_EVENT_SESSION_FRAME, 0, 0);
    if (!initialised_ || !running_) return;
    // A one-byte protocol field is accepted only when LCP is Opened and we negotiated protocol
    // compression.
    const bool pfc = lcpFsm_.State() == FsmState::kOpened &&
                     (lcp_.local.work.negotiate & OptionBit(wire::lcp::kProtocolCompression));
    const auto parsed = wire::ParseProtocolField(ppp, pfc);
    if (!parsed) {
      if (parsed.Error() == wire::ProtocolFieldError::kCompressedNotNegotiated) {
        Trace(TraceLevel::kWarning, "ppp_give_string: PFC not neg:\n");
        Trace(TraceLevel::kWarning, "ppp_give_string: PFC not neg:protocol %02X\n", ppp[0]);
      } else if (parsed.Error() == wire::ProtocolFieldError::kSecondByteEven) {
        Trace(TraceLevel::kWarning, "ppp_give_string: second byte not odd:\n");
      }
      return;
    }
    datagram = Dispatch(parsed->protocol, parsed->information, copy);
    // `datagram` points into `ppp` or `copy`, both valid until this function returns.
    if (!datagram.empty()) input = ipInput_;
  }
  // Outside the lock: the datagram enters the stack on this thread, and the stack sends its
  // answers through this engine.
  if (input) input(datagram);
}

// A malformed packet is dropped silently. The whole packet is passed along so an unknown code can
// be echoed in a Code-Reject.
void PppEngine::ControlInput(Fsm& fsm, std::span<const std::uint8_t> information) {
  const auto packet = wire::ControlPacket::Check(information);
  if (!packet) return;
  fsm.Input(packet->Code(), packet->Identifier(), packet->Data(), packet->Bytes());
}

std::span<const std::uint8_t> PppEngine::Dispatch(std::uint16_t protocol, std::span<const std::uint8_t> information,
                                                  std::span<std::uint8_t> copy) {
  // PAP and CHAP are accepted only in the Authenticate or Network phase; IPCP only in the Network
  // phase.
  const bool authenticating = phase_ == PppPhase::kAuthenticate || phase_ == PppPhase::kNetwork;
  const bool ipUp = ipcpFsm_.State() == FsmState::kOpened;
  switch (protocol) {
    case proto::kLcp:
      ControlInput(lcpFsm_, information);
      return {};
    case proto::kPap:
    case proto::kChap: {
      if (!authenticating) return {};
      const auto packet = wire::ControlPacket::Check(information);
      if (!packet) {
        Trace(TraceLevel::kWarning, "short authentication packet\n");
        return {};
      }
      if (protocol == proto::kPap) pap_.Input(*packet);
      else chap_.Input(*packet);
      return {};
    }
    case proto::kIpcp:
      if (phase_ == PppPhase::kNetwork) ControlInput(ipcpFsm_, information);
      return {};
    case proto::kIp: {
      // At least four bytes are needed to read the IPv4 total length.
      if (!ipUp || !ipInput_ || information.size() < 4) return {};
      const std::size_t total = wire::Get16(information, wire::ipv4::kTotalLength);
      // Trims link padding but never reads past the frame. A 60-byte frame with total length 40
      // yields 40 bytes; total length 1500 still yields 60.
      return information.first(std::min(total, information.size()));
    }
    case proto::kVjCompressed:
    case proto::kVjUncompressed: {
      VjDecompressor& vj = ipcp_.Decompressor();
      if (!ipUp || !vj.Active()) return {};
      const auto result = protocol == proto::kVjCompressed ? vj.Compressed(information) : vj.Uncompressed(information);
      if (result.outcome == VjDecompressor::Outcome::kError)
        Trace(TraceLevel::kWarning, "Compressed TCP/IP packet error\n");
      // Only a finished datagram that fits `copy` is returned. Errors and frames that only update
      // decompressor state yield nothing.
      if (result.outcome != VjDecompressor::Outcome::kDatagram || !ipInput_ || result.datagram.size() > copy.size())
        return {};
      // The decompressor's buffer changes with the next frame or a new IPCP.
      std::copy(result.datagram.begin(), result.datagram.end(), copy.begin());
      return copy.first(result.datagram.size());
    }
    default: {
      // Unknown protocols get a Protocol-Reject only while LCP is Opened; otherwise they are
      // dropped.
      if (lcpFsm_.State() != FsmState::kOpened) return {};
      // The rejected frame, cut to what fits behind our own protocol field and packet header.
      constexpr std::size_t kRoom = kScratchSize - proto::kProtocolFieldSize - proto::kControlHeaderSize;
      std::vector<std::uint8_t> reject(std::min(proto::kProtocolFieldSize + information.size(), kRoom));
      // The reject data is the rejected protocol number followed by as much of the information as
      // fits.
      wire::EmitFrame(reject, protocol, information.first(reject.size() - proto::kProtocolFieldSize));
      SendPacket(proto::kLcp, cp::kProtocolReject, NextIdentifier(), reject);
      return {};
    }
  }
}

}  // namespace ratimo::probe
