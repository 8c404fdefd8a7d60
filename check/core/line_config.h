// The line's configured rates as the operator's function server states them: a short text whose
// lines "DS <downstream>", "US <upstream>" and "FP <True|False>" carry them (later lines win,
// other lines and anything past 255 characters are ignored).
#pragma once
#include <cstdint>
#include <string_view>

namespace ratimo::check {

struct LineConfig {
  std::uint32_t downstream = 0;
  std::uint32_t upstream = 0;
  bool fastPath = false;

  // Only a configuration with both rates is one.
  bool Complete() const { return downstream != 0 && upstream != 0; }
};

LineConfig ParseLineConfig(std::string_view document);

}  // namespace ratimo::check
