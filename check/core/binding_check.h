// Step 3b: is the driver profile's PPPoE protocol bound to the Ethernet card that reaches the
// access? A pppd peer that dials PPPoE over an interface is such a binding; it counts fully
// when the interface answered the access test of step 2. The repair the wizard offers writes a
// peer of its own for that interface and never touches a peer of the user's.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "check/core/adapter_table.h"
#include "check/core/driver_profile.h"
#include "check/core/log_line.h"
#include "check/core/ppp_system.h"

namespace ratimo::check {

struct BindingCheckResult {
  // 0: bound to an adapter that passed the access test; 1: bound only to other active
  // Ethernet adapters; 2: not installed or bound to none.
  int result = 2;
  bool installed = false;
  bool boundActive = false;
  bool boundPassed = false;
  bool somePassed = false;
  std::vector<Finding> bindings;    // the binding list, each line also logged (target 7)
  std::vector<Finding> evaluation;  // the evaluation list: the verdict, then the result text
  Finding resultLine;               // the result text, logged with the result's kind (target 7)
  std::string help;

  // Next may offer to correct the binding: the protocol is there, an adapter passed, but the
  // protocol is not bound to one that did.
  bool OfferRepair() const { return installed && somePassed && !boundPassed; }
};

// Clears the rows' bound flags and sets them again from `peers`.
BindingCheckResult CheckBindings(AdapterTable& adapters, const DriverProfile& profile, bool protocolInstalled,
                                 const std::vector<PeerBinding>& peers);

// The adapter a repair binds: the first that passed the access test; null when none did.
const AdapterEntry* RepairTarget(const AdapterTable& adapters);

// Writes the profile's own peer (named by its entry) that dials PPPoE through `plugin` over
// `interface`, replacing only a peer this wizard wrote before. Empty, or the German reason
// why it could not.
std::string WriteAccessPeer(const std::filesystem::path& peers, const DriverProfile& profile,
                            const std::string& interface, const std::string& plugin);

// The name of a peer this wizard wrote that dials PPPoE over `interface`; empty when none.
std::string OurPeerOn(const std::filesystem::path& peers, const std::string& interface);

}  // namespace ratimo::check
