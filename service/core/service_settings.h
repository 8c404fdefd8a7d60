// The machine-wide access settings the service keeps in the Settings key.
#pragma once
#include <cstdint>
#include <string>

#include "common/network_mode.h"
#include "platform/registry/registry.h"

namespace ratimo {

struct ServiceSettings {
  std::int32_t mode = RAS;
  std::string service;  // the adapter or dial-up entry the engine measures
  bool logging = false;
  bool tapiMonitor = true;
  std::int32_t product = Orvel;
  bool router = false;
  bool sdsl = false;
  bool lan = false;
  // A new setup configuration was applied at this start and nobody has read it yet; not stored.
  bool setupConfigPending = false;
  // The setup configuration word last seen in the main key.
  std::uint32_t config = 0;
};

// Reads the settings in one registry transaction, applying a new setup configuration word.
// Missing or unreadable values take their defaults.
ServiceSettings LoadSettings(Registry& registry);

// Writes them in one transaction, the main key's "Config" copied so its stamp counts as applied.
RegStatus SaveSettings(Registry& registry, const ServiceSettings& settings);

}  // namespace ratimo
