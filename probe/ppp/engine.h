// The PPP engine: LCP, PAP, CHAP and IPCP over the PPPoE session, one lock around every entry
// (receive thread, timer thread, caller), deadlines on the probe's one timer thread. Control
// blocks live as long as the engine, so any number of runs work in one process.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "lineprobe3.h"
#include "probe/core/rendezvous.h"
#include "probe/core/timers.h"
#include "probe/ppp/auth.h"
#include "probe/ppp/fsm.h"
#include "probe/ppp/ipcp.h"
#include "probe/ppp/lcp.h"
#include "probe/ppp/secrets.h"
#include "probe/pppoe/pppoe_link.h"

namespace ratimo::probe {

enum class PppPhase { kDead, kEstablish, kAuthenticate, kNetwork, kTerminate };

class PppEngine final : public ISessionSink {
 public:
  static constexpr std::int64_t kTestLimitMs = 30000;
  static constexpr std::int64_t kTermSentPollMs = 1000;

  explicit PppEngine(Timers& timers);
  ~PppEngine() override;

  // The exported entry points; each takes the engine's lock.
  int Init(PppEventCallback callback);
  int Config(const PppConfigRequest* request);
  // Brings the link up over `sender`'s session; blocks until IPCP opens, the peer refuses or
  // kTestLimitMs pass. 0 or -1.
  int RunTest(ISessionSender& sender);
  int Deinit();

  bool SessionRunning() const override { return running_; }
  void SessionFrame(std::span<const std::uint8_t> ppp) override;

  // The IP layer's way in and out once IPCP is open.
  void SetIpInput(std::function<void(std::span<const std::uint8_t>)> input);
  int SendIp(std::span<const std::uint8_t> datagram);

  // What the automata and protocols use, under the lock.
  std::uint8_t NextIdentifier() { return nextIdentifier_++; }
  void SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t identifier,
                  std::span<const std::uint8_t> data);
  Timers::Id ScheduleTimer(Fsm& fsm, std::uint64_t generation, std::int64_t delayMs);
  void CancelTimer(Timers::Id id) { timers_.Cancel(id); }
  void Event(int event, int detail, std::intptr_t value);
  void RaiseSignal(int signal);
  void PeerTerminated();
  void AnswerEcho(std::uint8_t identifier, std::span<const std::uint8_t> data);
  std::int64_t TickMs() const { return timers_.Clock().MonotonicMs(); }
  void SetPhase(PppPhase phase) { phase_ = phase; }
  void LcpOpened();
  void LcpClosing();
  void SetPending(std::uint8_t flags) { pending_ |= flags; }
  void ClearPending(std::uint8_t flags) { pending_ = static_cast<std::uint8_t>(pending_ & ~flags); }
  // Called when LCP opens and when an authentication finishes: moves on to IPCP when nothing
  // is pending.
  void Ready();
  // True when LCP agreed that the probe authenticates itself with `protocol`.
  bool AuthenticatesWith(std::uint16_t protocol) const;
  void CloseLcp() { lcpFsm_.Close(); }
  Fsm* LcpFsm() { return &lcpFsm_; }
  Fsm* PapFsm() { return &papFsm_; }
  Fsm* ChapFsm() { return &chapFsm_; }
  Fsm* IpcpFsm() { return &ipcpFsm_; }
  std::uint32_t OwnAddress() const { return ownAddress_; }
  std::uint32_t PeerAddress() const { return peerAddress_; }
  void SetAddresses(std::uint32_t own, std::uint32_t peer) { ownAddress_ = own, peerAddress_ = peer; }
  const std::string& MachineName() const { return machineName_; }
  const ChapSecrets& Secrets() const { return secrets_; }

  // For tests and the command: the state after a run.
  struct Snapshot {
    FsmState lcp, ipcp;
    PppPhase phase;
    int lastSignal;
    std::uint16_t mtu;
  };
  Snapshot State();
  // The compressed TCP/IP frames of the current or last IPCP session.
  VjDecompressor::Counters CompressionCounters();

 private:
  void Reinitialise();
  void TakeDown();
  void ReportLcpOptions();
  void Dispatch(std::uint16_t protocol, std::span<const std::uint8_t> information);
  void ControlInput(Fsm& fsm, std::span<const std::uint8_t> information);
  void WaitWhileTermSent(const Fsm& fsm, bool& failed);

  Timers& timers_;
  std::mutex mutex_;
  PppEventCallback callback_ = nullptr;
  ISessionSender* sender_ = nullptr;
  std::atomic<bool> running_{false};
  bool initialised_ = false;
  PppPhase phase_ = PppPhase::kDead;
  std::uint8_t nextIdentifier_ = 1;
  std::uint8_t pending_ = 0;
  std::uint16_t mtu_ = wire::pppoe::kPppMtu;
  std::uint32_t ownAddress_ = 0;
  std::uint32_t peerAddress_ = 0;
  std::string machineName_;
  ChapSecrets secrets_;
  Rendezvous signal_;
  int lastSignal_ = PPP_STATUS_NONE;
  std::function<void(std::span<const std::uint8_t>)> ipInput_;

  Lcp lcp_{*this};
  Pap pap_{*this};
  Chap chap_{*this};
  Ipcp ipcp_{*this};
  Fsm lcpFsm_;
  Fsm papFsm_;
  Fsm chapFsm_;
  Fsm ipcpFsm_;
};

}  // namespace ratimo::probe
