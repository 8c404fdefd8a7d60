// Step 4: the login at the user's Internet provider over the probe, with the provider's test
// account or the user's own data, over each adapter that passed the access test. The server's
// answer decides: a login it takes passes, a rejection whose words show the provider's platform
// answered a test account passes too (unless addresses were asked for), any other fails with a
// code of the I2 (test account) or I3 (own data) family.
#pragma once
#include <atomic>
#include <string>

#include "check/core/adapter_table.h"
#include "check/core/provider_list.h"
#include "check/core/step_report.h"

namespace ratimo::check {

struct ProviderLogin {
  Provider provider;
  probe::session::Account account;  // the test account or the user's own data
  bool ownData = false;
};

struct ProviderLoginResult {
  bool passed = false;
  bool runStarted = false;  // a concentrator answered and a login ran
  bool aborted = false;
  bool specialClient = false;  // passed, but the provider's own client cannot be tested here
};

ProviderLoginResult RunProviderLogin(const AdapterTable& adapters, const ProviderLogin& login, IStepReport& report,
                                     const std::atomic<bool>& abort);

}  // namespace ratimo::check
