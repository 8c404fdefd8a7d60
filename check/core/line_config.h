// The line's configured rates as the operator's function server states them: a short text whose
// lines "DS <downstream>", "US <upstream>" and "FP <True|False>" carry them (later lines win,
// other lines and anything past 255 characters are ignored), and where they are kept.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/registry/registry.h"

namespace ratimo::check {

struct LineConfig {
  std::uint32_t downstream = 0;
  std::uint32_t upstream = 0;
  bool fastPath = false;

  // Only a configuration with both rates is one.
  bool Complete() const { return downstream != 0 && upstream != 0; }
};

LineConfig ParseLineConfig(std::string_view document);

// Stores the rates where the service's DSL configuration check reads them, in one transaction;
// false when the machine's settings refuse them.
bool StoreLineConfig(Registry& registry, const LineConfig& config);

}  // namespace ratimo::check
