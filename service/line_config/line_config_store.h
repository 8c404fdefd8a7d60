// The line's configured rates, kept where the service's DSL configuration check reads them:
// "US", "DS" and "FP" as DWORDs in the main key (FP is 0 or 1). One routine for the service,
// which stores them for a wizard run by a plain user, and for a wizard run by root.
#pragma once
#include <cstdint>

#include "common/hresult.h"
#include "platform/registry/registry.h"

namespace ratimo {

struct LineConfig {
  std::uint32_t downstream = 0;
  std::uint32_t upstream = 0;
  bool fastPath = false;

  // Only a configuration with both rates is one.
  bool Complete() const { return downstream != 0 && upstream != 0; }
};

// All three values in one transaction. A configuration without both rates is refused
// (E_INVALIDARG) and nothing is written; a store that refuses the write gives its status as
// an HRESULT.
HRESULT StoreLineConfig(Registry& registry, const LineConfig& config);

}  // namespace ratimo
