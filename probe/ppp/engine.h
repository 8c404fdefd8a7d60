// The PPP engine: LCP, PAP, CHAP and IPCP over the PPPoE session, one lock around every entry
// (receive thread, timer thread, caller), deadlines on the probe's one timer thread. Control
// blocks live as long as the engine, so any number of runs work in one process.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <span>

#include "lineprobe3.h"
#include "probe/core/rendezvous.h"
#include "probe/core/timers.h"
#include "probe/ppp/auth.h"
#include "probe/ppp/auth_demands.h"
#include "probe/ppp/fsm.h"
#include "probe/ppp/ipcp.h"
#include "probe/ppp/lcp.h"
#include "probe/ppp/ppp_host.h"
#include "probe/pppoe/pppoe_link.h"

namespace ratimo::probe {

enum class PppPhase { kDead, kEstablish, kAuthenticate, kNetwork, kTerminate };

class PppEngine final : public ISessionSink, private PppHost, private PppLink {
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

  // For the fuzz target and the benchmark, which feed packets to the automata straight.
  Fsm& LcpFsm() { return lcpFsm_; }
  Fsm& IpcpFsm() { return ipcpFsm_; }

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
  // PppHost
  std::uint8_t NextIdentifier() override { return nextIdentifier_++; }
  void SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t identifier,
                  std::span<const std::uint8_t> data) override;
  Timers::Id ScheduleTimer(std::int64_t delayMs, std::function<void()> expiry) override;
  void CancelTimer(Timers::Id id) override { timers_.Cancel(id); }
  void Event(int event, int detail, std::intptr_t value) override;
  void RaiseSignal(int signal) override;
  void PeerTerminated() override;
  std::int64_t TickMs() const override { return timers_.Clock().MonotonicMs(); }

  // PppLink
  void LcpStarting() override { phase_ = PppPhase::kEstablish; }
  void LcpOpened() override;
  void LcpClosing() override;
  // Also when LCP opens: moves on to IPCP when no authentication is pending.
  void Authenticated() override;
  void CloseLcp() override { lcpFsm_.Close(); }
  bool AuthenticatesWith(std::uint16_t protocol) const override { return lcp_.AuthenticatesWith(protocol); }

  std::array<Fsm*, 4> Automata() { return {&lcpFsm_, &papFsm_, &chapFsm_, &ipcpFsm_}; }
  void Reinitialise();
  void TakeDown();
  void ReportLcpOptions();
  // Handles a control packet at once; an IP datagram is returned (copied into `copy` when it
  // lives in the engine), to be handed on once the lock is let go.
  std::span<const std::uint8_t> Dispatch(std::uint16_t protocol, std::span<const std::uint8_t> information,
                                         std::span<std::uint8_t> copy);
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
  AuthDemands demands_;
  std::uint16_t mtu_ = wire::pppoe::kPppMtu;
  Rendezvous signal_;
  int lastSignal_ = PPP_STATUS_NONE;
  std::function<void(std::span<const std::uint8_t>)> ipInput_;

  Lcp lcp_{*this, *this};
  Pap pap_{*this, *this, demands_};
  Chap chap_{*this, *this, demands_};
  Ipcp ipcp_{*this};
  Fsm& lcpFsm_ = lcp_.Automaton();
  Fsm& papFsm_ = pap_.Automaton();
  Fsm& chapFsm_ = chap_.Automaton();
  Fsm& ipcpFsm_ = ipcp_.Automaton();
};

}  // namespace ratimo::probe
