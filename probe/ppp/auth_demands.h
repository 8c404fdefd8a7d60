// Who still has to authenticate before the network phase may begin: the probe to the peer,
// the peer to the probe, or both. A demand is kept for the link and on the PAP or CHAP
// automaton that carries it, always the two together.
#pragma once
#include <cstdint>

#include "probe/ppp/fsm.h"

namespace ratimo::probe {

class AuthDemands {
 public:
  // `who`: fsm_flag::kWeMustAuthenticate or kPeerMustAuthenticate.
  void Demand(Fsm& fsm, std::uint8_t who) {
    fsm.SetFlags(who);
    pending_ |= who;
  }
  // The demand is met; the automaton is Opened when it carries no other.
  void Met(Fsm& fsm, std::uint8_t who) {
    fsm.ClearFlags(who);
    pending_ = static_cast<std::uint8_t>(pending_ & ~who);
    if (!(fsm.Flags() & fsm_flag::kAuthDemands)) fsm.SetState(FsmState::kOpened);
  }
  // LCP opened again or the engine starts over: nothing is demanded of the link yet.
  void Clear() { pending_ = 0; }
  bool Pending() const { return pending_ != 0; }

 private:
  std::uint8_t pending_ = 0;
};

}  // namespace ratimo::probe
