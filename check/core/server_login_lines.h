// The lines the steps that talk to the operator's function server (the line configuration
// query, the report upload) show for their login: the connection to the concentrator and the
// server's message when it refused. The events come on the probe's threads.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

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

}  // namespace ratimo::check
