#include "probe/ppp/engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "probe/core/trace.h"
#include "probe/wire/bytes.h"
#include "probe/wire/ipv4.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

namespace {

namespace cp = wire::cp;
namespace proto = wire::ppp;

constexpr std::uint16_t kCodes1To11 = 0x0FFE;
constexpr std::uint16_t kCodes1To7 = 0x00FE;
constexpr std::uint16_t kCodes1To3 = 0x000E;
constexpr FsmConstants kLcpConstants{proto::kLcp, kCodes1To11, 20, 10, 10, 3000};
constexpr FsmConstants kPapConstants{proto::kPap, kCodes1To3, 100, 5, 0, 3000};
constexpr FsmConstants kChapConstants{proto::kChap, kCodes1To3, 100, 0, 0, 3000};
constexpr FsmConstants kIpcpConstants{proto::kIpcp, kCodes1To7, 20, 10, 10, 3000};

constexpr std::size_t kScratchSize = wire::pppoe::kMaxPayload;

template <typename T>
const T* Payload(const PppConfigRequest& request, std::uint32_t size) {
  if (request.size != size || !request.payload) return nullptr;
  return static_cast<const T*>(request.payload);
}

int Refused(const char* trace, int error) {
  Trace(TraceLevel::kError, trace, static_cast<unsigned>(error));
  return PPP_RESULT_FAILED;
}

}  // namespace

PppEngine::PppEngine(Timers& timers)
    : timers_(timers),
      lcpFsm_(*this, kLcpConstants, lcp_),
      papFsm_(*this, kPapConstants, pap_),
      chapFsm_(*this, kChapConstants, chap_),
      ipcpFsm_(*this, kIpcpConstants, ipcp_) {
  Reinitialise();
}

PppEngine::~PppEngine() {
  std::lock_guard lock(mutex_);
  for (Fsm* fsm : {&lcpFsm_, &papFsm_, &chapFsm_, &ipcpFsm_}) fsm->StopTimer();
}

void PppEngine::Reinitialise() {
  phase_ = PppPhase::kDead;
  lcp_.SetDefaults();
  ipcp_.SetDefaults();
  secrets_.Clear();
  for (Fsm* fsm : {&lcpFsm_, &papFsm_, &chapFsm_, &ipcpFsm_}) fsm->Initialise();
  pending_ = 0;
  ownAddress_ = peerAddress_ = 0;
}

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

int PppEngine::Config(const PppConfigRequest* request) {
  if (!request) return PPP_RESULT_FAILED;
  std::lock_guard lock(mutex_);
  LcpSide& lcpRemote = lcp_.remote;
  IpcpSide& ipcpLocal = ipcp_.local;
  constexpr auto kAuthBit = OptionBit(wire::lcp::kAuthentication);
  constexpr auto kMruBit = OptionBit(wire::lcp::kMru);
  switch (request->code) {
    case PPP_CONFIG_CHAP_ADD_SECRET: {
      const auto* record = Payload<ChapSecretRecord>(*request, sizeof(ChapSecretRecord));
      if (!record) return PPP_RESULT_FAILED;
      if (record->secretLength > ChapSecrets::kMaxSecret)
        return Refused("at_chap_add_secret failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      const std::string_view name(record->name, strnlen(record->name, sizeof record->name));
      const auto* secret = reinterpret_cast<const std::uint8_t*>(record->secret);
      if (const int error = secrets_.Add(name, {secret, record->secretLength}))
        return Refused("at_chap_add_secret failed. [Error 0x%X]\n", error);
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_CHAP_CLEAR_SECRETS:
      secrets_.Clear();
      return PPP_RESULT_OK;
    case PPP_CONFIG_CHAP_MACHINE_NAME: {
      const auto* name = Payload<char>(*request, 101);
      if (!name) return PPP_RESULT_FAILED;
      const std::size_t length = strnlen(name, 101);
      if (length > ChapSecrets::kMaxName)
        return Refused("at_chap_machine_name failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      machineName_.assign(name, length);
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_IP_ADDRESS:
    case PPP_CONFIG_PRIMARY_DNS:
    case PPP_CONFIG_SECONDARY_DNS: {
      const std::uint8_t bit = request->code == PPP_CONFIG_IP_ADDRESS    ? ipcp_bit::kIpAddress
                               : request->code == PPP_CONFIG_PRIMARY_DNS ? ipcp_bit::kPrimaryDns
                                                                         : ipcp_bit::kSecondaryDns;
      if (bit == ipcp_bit::kIpAddress) ipcpLocal.want.address = 0;
      if (bit == ipcp_bit::kPrimaryDns) ipcpLocal.want.primaryDns = 0;
      if (bit == ipcp_bit::kSecondaryDns) ipcpLocal.want.secondaryDns = 0;
      ipcpLocal.want.negotiate |= bit;
      ipcpLocal.will |= ipcp_bit::kAcceptSuggestion;
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_VJ_COMPRESSION:
      ipcpLocal.want.compression = wire::ipcp::kVanJacobson;
      ipcpLocal.want.maxSlotId = 15;
      ipcpLocal.want.negotiate |= ipcp_bit::kCompression;
      ipcpLocal.will |= ipcp_bit::kCompression;
      return PPP_RESULT_OK;
    case PPP_CONFIG_WANT_CHAP:
      lcpRemote.will |= lcp_will::kChapMd5;
      lcpRemote.want.negotiate |= kAuthBit;
      lcpRemote.want.authentication = proto::kChap;
      lcpRemote.want.chapAlgorithm = wire::lcp::kChapMd5;
      return PPP_RESULT_OK;
    case PPP_CONFIG_MRU: {
      const auto* mru = Payload<std::uint32_t>(*request, 4);
      if (!mru) return PPP_RESULT_FAILED;
      if (*mru < wire::lcp::kMinMru || *mru > wire::lcp::kMaxMru)
        return Refused("at_lcp_want_mru, REMOTE_HOST failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      lcpRemote.want.mru = static_cast<std::uint16_t>(*mru);
      if (*mru == wire::pppoe::kPppMtu) lcpRemote.want.negotiate &= static_cast<std::uint16_t>(~kMruBit);
      else lcpRemote.want.negotiate |= kMruBit;
      lcpRemote.will |= lcp_will::kAnyMru;
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_LCP_OPTION: {
      const auto* option = Payload<std::uint32_t>(*request, 4);
      if (!option) return PPP_RESULT_FAILED;
      if (*option != wire::lcp::kProtocolCompression && *option != wire::lcp::kAddressControlCompression)
        return Refused("at_lcp_want_option failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      lcp_.local.want.negotiate |= OptionBit(*option);
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_WANT_PAP:
      lcpRemote.will |= lcp_will::kPap;
      if (lcpRemote.want.authentication != proto::kChap) {
        lcpRemote.want.negotiate |= kAuthBit;
        lcpRemote.want.authentication = proto::kPap;
      }
      return PPP_RESULT_OK;
    case PPP_CONFIG_PAP_USER: {
      const auto* user = Payload<PapUserRecord>(*request, sizeof(PapUserRecord));
      if (!user) return PPP_RESULT_FAILED;
      pap_.SetUser(user->user, user->password);
      return PPP_RESULT_OK;
    }
    default:
      return PPP_RESULT_FAILED;
  }
}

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
    ipcp_.Decompressor().Stop();
    ipcpFsm_.Open(true);
    if (phase_ == PppPhase::kNetwork) ipcpFsm_.Start();
  }
  bool failed = false;
  WaitWhileTermSent(ipcpFsm_, failed);
  {
    std::lock_guard lock(mutex_);
    if (!failed) ipcpFsm_.SetState(FsmState::kInitial);
  }
  WaitWhileTermSent(lcpFsm_, failed);
  if (!failed) {
    std::lock_guard lock(mutex_);
    if (lcpFsm_.State() == FsmState::kOpened) lcpFsm_.Down();
    lcpFsm_.Open(true);
    signal_.Reset();
    lastSignal_ = PPP_STATUS_NONE;
    lcpFsm_.Start();
  }
  if (!failed) signal_.Wait(timers_, kTestLimitMs);

  std::lock_guard lock(mutex_);
  // A result raised while this thread woke up still counts.
  const bool signalled = !failed && lastSignal_ != PPP_STATUS_NONE;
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
  running_ = false;
  return PPP_RESULT_FAILED;
}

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

int PppEngine::SendIp(std::span<const std::uint8_t> datagram) {
  std::lock_guard lock(mutex_);
  if (!running_ || !sender_ || ipcpFsm_.State() != FsmState::kOpened) return session_result::kNoSession;
  if (datagram.size() + 2 > kScratchSize) return session_result::kBadLength;
  std::array<std::uint8_t, kScratchSize> frame;
  wire::Put16(frame, 0, proto::kIp);
  std::copy(datagram.begin(), datagram.end(), frame.begin() + 2);
  return sender_->SendSession(std::span<const std::uint8_t>(frame).first(datagram.size() + 2));
}

void PppEngine::SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t identifier,
                           std::span<const std::uint8_t> data) {
  if (code < cp::kConfigureRequest || code > cp::kIdentification) {
    Trace(TraceLevel::kError, "PPP: Send with bogus code\n");
    return;
  }
  if (!running_ || !sender_) return;
  std::array<std::uint8_t, kScratchSize> scratch;
  const std::size_t size = wire::EmitControlPacket(scratch, protocol, code, identifier, data);
  if (size) sender_->SendSession(std::span<const std::uint8_t>(scratch).first(size));
}

Timers::Id PppEngine::ScheduleTimer(Fsm& fsm, std::uint64_t generation, std::int64_t delayMs) {
  return timers_.After(delayMs, [this, &fsm, generation] {
    std::lock_guard lock(mutex_);
    fsm.TimerFired(generation);
  });
}

void PppEngine::Event(int event, int detail, std::intptr_t value) {
  if (callback_) callback_(event, detail, value);
}

void PppEngine::RaiseSignal(int signal) {
  Event(PPP_EVENT_NEGOTIATION_STATUS, signal, 0);
  lastSignal_ = signal;
  signal_.Signal();
}

void PppEngine::PeerTerminated() {
  if (lastSignal_ == PPP_STATUS_FINAL) return;
  Event(PPP_EVENT_PHASE, PPP_PHASE_LCP_FAILURE, 0);
  RaiseSignal(PPP_STATUS_ABORTED);
}

void PppEngine::AnswerEcho(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  if (data.size() < wire::lcp::kEchoMagicSize) return;
  const std::uint32_t own = lcp_.local.work.magic;
  const std::uint32_t theirs = wire::Get32(data, wire::lcp::kEchoMagic);
  if (theirs != 0 && theirs == own) return;  // our own request came back: a looped link
  std::vector<std::uint8_t> reply(data.begin(), data.end());
  wire::Put32(reply, wire::lcp::kEchoMagic, own);
  SendPacket(proto::kLcp, cp::kEchoReply, identifier, reply);
}

void PppEngine::LcpOpened() {
  mtu_ = lcp_.local.work.mru;
  phase_ = PppPhase::kAuthenticate;
  pending_ = 0;
  const LcpValues& local = lcp_.local.work;
  const LcpValues& remote = lcp_.remote.work;
  const auto authBit = OptionBit(wire::lcp::kAuthentication);
  if (local.negotiate & authBit) {
    if (local.authentication == proto::kChap) chap_.StartAuthenticator();
    else pap_.StartAuthenticator();
  }
  if (remote.negotiate & authBit) {
    if (remote.authentication == proto::kChap) {
      Event(PPP_EVENT_PHASE, PPP_PHASE_CHAP_START, 0);
      chap_.StartPeer();
    } else {
      Event(PPP_EVENT_PHASE, PPP_PHASE_PAP_START, 0);
      pap_.StartPeer();
    }
  }
  Ready();
}

bool PppEngine::AuthenticatesWith(std::uint16_t protocol) const {
  const LcpValues& remote = lcp_.remote.work;
  return (remote.negotiate & OptionBit(wire::lcp::kAuthentication)) && remote.authentication == protocol;
}

void PppEngine::LcpClosing() {
  phase_ = PppPhase::kTerminate;
  ipcpFsm_.Down();
  for (Fsm* fsm : {&papFsm_, &chapFsm_}) {
    fsm->StopTimer();
    fsm->SetState(FsmState::kInitial);
    fsm->ClearFlags(fsm_flag::kPeerMustAuthenticate | fsm_flag::kWeMustAuthenticate);
  }
}

void PppEngine::Ready() {
  if (pending_ & (fsm_flag::kPeerMustAuthenticate | fsm_flag::kWeMustAuthenticate)) return;
  phase_ = PppPhase::kNetwork;
  if (!(ipcpFsm_.Flags() & (fsm_flag::kActiveOpen | fsm_flag::kPassiveOpen))) {
    RaiseSignal(PPP_STATUS_SUCCESS);
    return;
  }
  ipcpFsm_.Open(true);
  ipcpFsm_.Start();
}

void PppEngine::SessionFrame(std::span<const std::uint8_t> ppp) {
  std::lock_guard lock(mutex_);
  Event(PPP_EVENT_SESSION_FRAME, 0, 0);
  if (!initialised_ || !running_) return;
  const bool pfc = lcpFsm_.State() == FsmState::kOpened &&
                   (lcp_.local.work.negotiate & OptionBit(wire::lcp::kProtocolCompression));
  const auto parsed = wire::ParseProtocolField(ppp, pfc);
  if (!parsed.frame) {
    if (parsed.error == wire::ProtocolFieldError::kCompressedNotNegotiated) {
      Trace(TraceLevel::kWarning, "ppp_give_string: PFC not neg:\n");
      Trace(TraceLevel::kWarning, "ppp_give_string: PFC not neg:protocol %02X\n", ppp[0]);
    } else if (parsed.error == wire::ProtocolFieldError::kSecondByteEven) {
      Trace(TraceLevel::kWarning, "ppp_give_string: second byte not odd:\n");
    }
    return;
  }
  Dispatch(parsed.frame->protocol, parsed.frame->information);
}

void PppEngine::ControlInput(Fsm& fsm, std::span<const std::uint8_t> information) {
  const auto packet = wire::ControlPacket::Check(information);
  if (!packet) return;
  fsm.Input(packet->Code(), packet->Identifier(), packet->Data(), packet->Bytes());
}

void PppEngine::Dispatch(std::uint16_t protocol, std::span<const std::uint8_t> information) {
  const bool authenticating = phase_ == PppPhase::kAuthenticate || phase_ == PppPhase::kNetwork;
  const bool ipUp = ipcpFsm_.State() == FsmState::kOpened;
  switch (protocol) {
    case proto::kLcp:
      ControlInput(lcpFsm_, information);
      return;
    case proto::kPap:
    case proto::kChap: {
      if (!authenticating) return;
      const auto packet = wire::ControlPacket::Check(information);
      if (!packet) {
        Trace(TraceLevel::kWarning, "short authentication packet\n");
        return;
      }
      if (protocol == proto::kPap) pap_.Input(*packet);
      else chap_.Input(*packet);
      return;
    }
    case proto::kIpcp:
      if (phase_ == PppPhase::kNetwork) ControlInput(ipcpFsm_, information);
      return;
    case proto::kIp: {
      if (!ipUp || !ipInput_ || information.size() < 4) return;
      const std::size_t total = wire::Get16(information, wire::ipv4::kTotalLength);
      ipInput_(information.first(std::min(total, information.size())));
      return;
    }
    case proto::kVjCompressed:
    case proto::kVjUncompressed: {
      VjDecompressor& vj = ipcp_.Decompressor();
      if (!ipUp || !vj.Active()) return;
      const auto result = protocol == proto::kVjCompressed ? vj.Compressed(information) : vj.Uncompressed(information);
      if (result.outcome == VjDecompressor::Outcome::kError)
        Trace(TraceLevel::kWarning, "Compressed TCP/IP packet error\n");
      else if (result.outcome == VjDecompressor::Outcome::kDatagram && ipInput_)
        ipInput_(result.datagram);
      return;
    }
    default: {
      if (lcpFsm_.State() != FsmState::kOpened) return;
      constexpr std::size_t kRoom = kScratchSize - 2 - wire::ppp::kControlHeaderSize - 2;
      std::vector<std::uint8_t> reject(2 + std::min(information.size(), kRoom));
      wire::Put16(reject, 0, protocol);
      std::copy_n(information.begin(), reject.size() - 2, reject.begin() + 2);
      SendPacket(proto::kLcp, cp::kProtocolReject, NextIdentifier(), reject);
      return;
    }
  }
}

}  // namespace ratimo::probe
