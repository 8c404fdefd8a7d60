// Access kinds and products shared by engine, service and user interface.
#pragma once
#include <cstdint>

namespace ratimo {

enum NetworkMode : std::int32_t {
  ModeOff = 0,  // known to the engine only
  RAS = 1,
  LAN = 2,
  Satellite = 3,
};

// The engine accepts any number and keeps its two low bits.
constexpr std::int32_t MaskMode(std::int32_t mode) { return mode & 3; }

enum OrvelProduct : std::int32_t {
  Orvel = 0,
  Orvel_Business = 1,
  Orvel_Satellite = 2,
};

}  // namespace ratimo
