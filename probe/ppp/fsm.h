// The option-negotiation automaton shared by LCP, IPCP, PAP and CHAP (RFC 1661 with seven
// states). The protocol supplies the operations; the host supplies identifiers, sending,
// timers, events and the result signal. Every call runs under the engine's lock.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probe/core/timers.h"
#include "probe/ppp/ppp_host.h"

namespace ratimo::probe {

// One side of a negotiation (the probe's own, or the peer's): which options it will talk
// about, the values it wants, and the values that were agreed.
template <class Values>
struct NegotiationSide {
  std::uint16_t will = 0;
  Values want;
  Values work;
};

enum class FsmState : std::uint8_t { kInitial, kListen, kReqSent, kAckRcvd, kAckSent, kOpened, kTermSent };

struct FsmConstants {
  std::uint16_t protocol;
  std::uint16_t recognisedCodes;  // bit n = code n
  int maxConfigureRequests;
  int maxNaks;
  int maxTerminateRequests;
  std::int64_t restartMs;
  // The peer's first Configure-Request, while ours is still unanswered, makes ours go out again
  // at once (before the answer to the peer's, so the peer cannot have opened yet): ours was
  // probably lost because it arrived before the peer listened, and waiting for the restart
  // timer would cost the user its whole interval. Stale answers to the first carry its
  // identifier and are discarded.
  bool repeatOnPeersFirstRequest = false;
};

// The recognised-codes mask of a protocol that knows codes 1 to `last`.
inline constexpr std::uint16_t CodesUpTo(unsigned last) { return static_cast<std::uint16_t>((1u << (last + 1)) - 2); }

namespace fsm_flag {
inline constexpr std::uint8_t kPeerMustAuthenticate = 0x10;
inline constexpr std::uint8_t kWeMustAuthenticate = 0x20;
inline constexpr std::uint8_t kPassiveOpen = 0x40;
inline constexpr std::uint8_t kActiveOpen = 0x80;
inline constexpr std::uint8_t kAuthDemands = kPeerMustAuthenticate | kWeMustAuthenticate;
}  // namespace fsm_flag

// The protocol's part; the defaults answer "accepted" and do nothing.
class FsmProtocol {
 public:
  struct Answer {
    std::uint8_t code = 0;  // Configure-Ack, -Nak or -Reject; 0: malformed, discard
    std::vector<std::uint8_t> options;
  };
  virtual ~FsmProtocol() = default;
  virtual void Reset() {}
  virtual void Starting() {}
  virtual void Opening() {}
  virtual void Closing() {}
  virtual void Stopping() {}
  // The request's data; nullopt when it cannot be built.
  virtual std::optional<std::vector<std::uint8_t>> MakeRequest() { return std::vector<std::uint8_t>{}; }
  virtual Answer CheckRequest(std::span<const std::uint8_t> options);
  virtual bool CheckAck(std::uint8_t, std::span<const std::uint8_t>) { return true; }
  virtual bool CheckNak(std::uint8_t, std::span<const std::uint8_t>) { return true; }
  virtual bool CheckReject(std::uint8_t, std::span<const std::uint8_t>) { return true; }
  // The restart counter ran out while requesting.
  virtual void GaveUp() {}
  // An Echo-Request while Opened; only LCP answers it.
  virtual void EchoRequest(std::uint8_t, std::span<const std::uint8_t>) {}
};

class Fsm {
 public:
  Fsm(PppHost& host, const FsmConstants& constants, FsmProtocol& protocol)
      : host_(host), k_(constants), protocol_(protocol) {}

  FsmState State() const { return state_; }
  std::uint8_t Flags() const { return flags_; }
  void SetFlags(std::uint8_t flags) { flags_ |= flags; }
  void ClearFlags(std::uint8_t flags) { flags_ = static_cast<std::uint8_t>(flags_ & ~flags); }
  std::uint8_t LastRequestId() const { return lastRequestId_; }
  const FsmConstants& Constants() const { return k_; }
  int NakCount() const { return nakCount_; }
  void SpendNak() { --nakCount_; }

  // Back to Initial with fresh counters, no timer, no open flags.
  void Initialise();
  void Open(bool active);
  void Start();
  void Down();
  void Close();
  // Forces a state without actions (PAP and CHAP, the PPP test's clean-up).
  void SetState(FsmState state) { state_ = state; }

  void Input(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data,
             std::span<const std::uint8_t> packet);
  void SendConfigureRequest();
  void StopTimer();
  void RestartTimer();

 private:
  // Runs the expiry only when `generation` is the running timer's.
  void TimerFired(std::uint64_t generation);
  void Reset();
  void Timeout();
  void SendTerminateRequest();
  // A packet of a code the protocol knows.
  void Dispatch(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data);
  // Checks the peer's request and answers it; nullopt when the request was malformed.
  std::optional<bool> AnswerRequest(std::uint8_t identifier, std::span<const std::uint8_t> data);
  void OnConfigureRequest(std::uint8_t identifier, std::span<const std::uint8_t> data);
  void OnConfigureAck(std::uint8_t identifier, std::span<const std::uint8_t> data);
  void OnNakOrReject(std::uint8_t code, std::uint8_t identifier, std::span<const std::uint8_t> data);
  void OnTerminateRequest(std::uint8_t identifier);
  void OnTerminateAck();
  void OnEchoRequest(std::uint8_t identifier, std::span<const std::uint8_t> data);
  // From Starting to Req-Sent with the first Configure-Request out.
  void BeginNegotiation();
  void RestartFromOpened();

  PppHost& host_;
  const FsmConstants& k_;
  FsmProtocol& protocol_;
  FsmState state_ = FsmState::kInitial;
  std::uint8_t flags_ = 0;
  std::uint8_t lastRequestId_ = 0;
  int restart_ = 0;
  bool heardPeer_ = false;  // in this negotiation
  int nakCount_ = 0;
  Timers::Id timer_ = 0;
  std::uint64_t timerGeneration_ = 0;
};

}  // namespace ratimo::probe
