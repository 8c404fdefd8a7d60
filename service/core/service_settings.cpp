/*
 * Reads and writes the service settings in the Settings key, each batch inside one registry
 * transaction. Loading also applies a new setup configuration word from the main key and marks it
 * pending. Booleans are written as 0xFFFFFFFF or 0, and absent values fall back to fixed defaults.
 */
#include "service/core/service_settings.h"

#include "common/registry_keys.h"
#include "service/core/config_word.h"

namespace ratimo {
namespace {

bool ReadBool(Registry& registry, const char* name, bool absent) {
  auto value = registry.GetDword(RegRoot::HKLM, keys::kSettings, name);
  // Any nonzero value reads as true, so both 1 and 0xFFFFFFFF are on.
  return value ? *value != 0 : absent;
}

// The mode is read unsigned, so a stored 0xFFFFFFFF is a large mode (Satellite), not -1.
std::int32_t ModeFromStored(std::optional<std::uint32_t> stored) {
  if (!stored || *stored == 0) return RAS;
  // Absent or 0 gives RAS, any value at or above Satellite is capped to Satellite, and the rest
  // pass through.
  return *stored >= Satellite ? Satellite : static_cast<std::int32_t>(*stored);
}

RegValue BoolValue(bool on) { return RegValue::Dword(on ? 0xFFFFFFFFu : 0u); }

}  // namespace

ServiceSettings LoadSettings(Registry& registry) {
  ServiceSettings settings;
  registry.Transact(RegRoot::HKLM, [&](RegWriter&) {
    if (auto value = registry.GetValue(RegRoot::HKLM, keys::kSettings, "Service"))
      settings.service = value->AsString().value_or("");
    settings.mode = ModeFromStored(registry.GetDword(RegRoot::HKLM, keys::kSettings, "Mode"));
    settings.product =
        static_cast<std::int32_t>(registry.GetDword(RegRoot::HKLM, keys::kSettings, "Product").value_or(Orvel));
    settings.logging = ReadBool(registry, "Logging", false);
    settings.router = ReadBool(registry, "Router", false);
    settings.sdsl = ReadBool(registry, "SDSL", false);
    settings.lan = ReadBool(registry, "LAN", false);
    // TapiMonitor is the one flag that defaults to on when absent.
    settings.tapiMonitor = ReadBool(registry, "TapiMonitor", true);
    // The applied copy comes from Settings and the current word from the main key. settings.config
    // takes the main key's word either way, so a later SaveSettings marks it applied.
    const std::uint32_t appliedCopy = registry.GetDword(RegRoot::HKLM, keys::kSettings, "Config").value_or(0);
    settings.config = registry.GetDword(RegRoot::HKLM, keys::kMain, "Config").value_or(0);
    if (ConfigWordIsNew(settings.config, appliedCopy)) {
      settings.setupConfigPending = true;
      ApplyConfigWord(settings.config, settings);
    }
    // The transaction's status is discarded, and values that could not be read keep their
    // defaults.
    return REG_OK;
  });
  return settings;
}

RegStatus SaveSettings(Registry& registry, const ServiceSettings& settings) {
  return registry.Transact(RegRoot::HKLM, [&](RegWriter& w) -> RegStatus {
    const std::pair<const char*, RegValue> values[] = {
        {"Service", RegValue::Sz(settings.service)},
        {"Mode", RegValue::Dword(static_cast<std::uint32_t>(settings.mode))},
        {"Product", RegValue::Dword(static_cast<std::uint32_t>(settings.product))},
        {"Logging", BoolValue(settings.logging)},
        {"Router", BoolValue(settings.router)},
        {"SDSL", BoolValue(settings.sdsl)},
        {"LAN", BoolValue(settings.lan)},
        {"TapiMonitor", BoolValue(settings.tapiMonitor)},
        {"Config", RegValue::Dword(settings.config)},
    };
    for (const auto& [name, value] : values)
      if (RegStatus s = w.SetValue(RegRoot::HKLM, keys::kSettings, name, value); s != REG_OK) return s;
    return REG_OK;
  });
}

}  // namespace ratimo
