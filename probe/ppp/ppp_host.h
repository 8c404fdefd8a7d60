// What the option-negotiation automaton and the protocols need from the layer that runs them.
// Every call comes under the engine's lock, and a timer's expiry runs under it too.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "probe/core/timers.h"

namespace ratimo::probe {

class PppHost {
 public:
  virtual ~PppHost() = default;
  // The one identifier counter that every protocol's requests share.
  virtual std::uint8_t NextIdentifier() = 0;
  virtual void SendPacket(std::uint16_t protocol, std::uint8_t code, std::uint8_t identifier,
                          std::span<const std::uint8_t> data) = 0;
  virtual Timers::Id ScheduleTimer(std::int64_t delayMs, std::function<void()> expiry) = 0;
  virtual void CancelTimer(Timers::Id id) = 0;
  // One PppEventCallback report.
  virtual void Event(int event, int detail, std::intptr_t value) = 0;
  // The run's outcome (PPP_STATUS_*): reported, and the waiting caller wakes.
  virtual void RaiseSignal(int signal) = 0;
  // The peer asked to end the link: the run fails unless its outcome is already known.
  virtual void PeerTerminated() = 0;
  virtual std::int64_t TickMs() const = 0;
};

// What LCP and the authentication protocols tell the engine, which moves the link through its
// phases by them.
class PppLink {
 public:
  virtual ~PppLink() = default;
  virtual void LcpStarting() = 0;
  virtual void LcpOpened() = 0;
  virtual void LcpClosing() = 0;
  // An authentication finished: the network phase begins when none is pending.
  virtual void Authenticated() = 0;
  // An authentication gave up or refused the peer: the link goes down.
  virtual void CloseLcp() = 0;
  // True when LCP agreed that the probe authenticates itself with `protocol`.
  virtual bool AuthenticatesWith(std::uint16_t protocol) const = 0;
};

}  // namespace ratimo::probe
