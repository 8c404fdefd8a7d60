// What the steps that talk to the operator's function server (the line configuration query, the
// report upload) share: their start on an adapter, and the lines they show for their login (the
// connection to the concentrator and the server's message when it refused; the events come on
// the probe's threads).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "check/core/adapter_table.h"
#include "check/core/discovery_store.h"
#include "check/core/login_session.h"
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

// An adapter that passed the access test, opened again with its concentrators found anew (up to
// two PADIs); `work` runs while it is open and one answered.
enum class Rediscovery { NotOpened, NoAnswer, Done };
using WithConcentrators = std::function<void(probe::session::ProbeLink& link, DiscoveryStore& store)>;
Rediscovery Rediscover(const AdapterEntry& adapter, const std::atomic<bool>& abort, const WithConcentrators& work);

// A function server step over one adapter that passed the access test: the adapter opened again,
// its concentrators found anew (up to two PADIs; a page line when none answers), the login with
// `variant` (PAP) shown by the login lines, and `transfer` while the link has an address and a
// DNS server.
using ServerTransfer = std::function<void(const probe::session::PppSummary& link)>;
void RunServerStep(const AdapterEntry& adapter, const LoginVariant& variant, IStepReport& report,
                   const std::atomic<bool>& abort, const ServerTransfer& transfer);

}  // namespace ratimo::check
