/*
 * Checks a line configuration and writes its three values as DWORDs in one HKLM transaction.
 * Writing stops at the first refused value, and that status comes back as an HRESULT.
 */
#include "service/line_config/line_config_store.h"

#include "common/registry_keys.h"

namespace ratimo {

HRESULT StoreLineConfig(Registry& registry, const LineConfig& config) {
  // Downstream 16000 with upstream 0 is refused here and nothing is written.
  if (!config.Complete()) return E_INVALIDARG;
  return HResultFromWin32(registry.Transact(RegRoot::HKLM, [&](RegWriter& writer) {
    RegStatus status = writer.SetValue(RegRoot::HKLM, keys::kMain, "US", RegValue::Dword(config.upstream));
    // Each value is written only while the previous write succeeded; the first failing status is
    // what the transaction returns.
    if (status == REG_OK) status = writer.SetValue(RegRoot::HKLM, keys::kMain, "DS", RegValue::Dword(config.downstream));
    if (status == REG_OK)
      status = writer.SetValue(RegRoot::HKLM, keys::kMain, "FP", RegValue::Dword(config.fastPath ? 1 : 0));
    return status;
  }));
}

}  // namespace ratimo
