// One PPPConfig request decoded into the settings it changes: the CHAP secrets and machine
// name, the PAP user, what LCP and IPCP ask of the peer and accept from it.
#pragma once
#include "lineprobe3.h"
#include "probe/ppp/auth.h"
#include "probe/ppp/ipcp.h"
#include "probe/ppp/lcp.h"

namespace ratimo::probe {

struct PppSettings {
  Lcp& lcp;
  Ipcp& ipcp;
  Pap& pap;
  Chap& chap;
};

// PPP_RESULT_OK, or PPP_RESULT_FAILED for an unknown code, a payload of the wrong size and a
// refused value (traced with its reason).
int ApplyConfigRequest(const PppConfigRequest& request, const PppSettings& settings);

}  // namespace ratimo::probe
