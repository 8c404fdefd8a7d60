// What the steps that talk to the operator's function server (the line configuration query, the
// report upload) share: their start on an adapter, and the lines they show for their login (the
// connection to the concentrator and the server's message when it refused; the events come on
// the probe's threads).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "check/core/adapter_table.h"
#include "check/core/discovery_store.h"
#include "check/core/step_report.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {

class ServerLoginLines {
 public:
  explicit ServerLoginLines(IStepReport& report) : report_(report) {}

  void TakePpp(const probe::session::PppEvent& e);
  // IPCP gave an own address and a DNS server: the function server can be reached.
  bool HasAddresses();

 private:
  IStepReport& report_;
  std::mutex mutex_;
  std::string message_;
  std::uint32_t addresses_[4]{};
};

// The start of a function server step on an adapter that passed the access test: `link` open on
// it, its concentrators found anew (up to two PADIs). False, with a page line when none answers.
bool Rediscover(probe::session::ProbeLink& link, DiscoveryStore& store, const AdapterEntry& adapter,
                IStepReport& report, const std::atomic<bool>& abort);

}  // namespace ratimo::check
