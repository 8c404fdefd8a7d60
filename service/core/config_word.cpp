/*
 * Decodes the setup configuration word into service settings. The byte above the low byte, with
 * the SDSL bit removed, picks the product; bit 12 sets the symmetric line; the low byte picks the
 * access type. A zero word never counts as new.
 */
#include "service/core/config_word.h"

#include "common/network_mode.h"
#include "service/core/service_settings.h"

namespace ratimo {
namespace {

constexpr std::uint32_t kSdslBit = 1u << 12;

enum AccessType : std::uint32_t {
  MultiPcDialling = 1,
  MultiPcRouter = 2,
  SatelliteAccess = 3,
};

}  // namespace

bool ConfigWordIsNew(std::uint32_t word, std::uint32_t appliedCopy) {
  return word != 0 && ConfigStamp(word) != ConfigStamp(appliedCopy);
}

void ApplyConfigWord(std::uint32_t word, ServiceSettings& settings) {
  // For example, word 0x1101 gives 0x11 here, and masking the SDSL bit leaves 1 (the business
  // product) with SDSL on and access type 1.
  switch ((word >> 8) & 0xFFu & ~(kSdslBit >> 8)) {
    case 1: settings.product = Orvel_Business; break;
    case 2: settings.product = Orvel_Satellite; break;
    default: settings.product = Orvel; break;
  }
  settings.sdsl = (word & kSdslBit) != 0;
  // A satellite product skips the access byte and leaves router unchanged.
  if (settings.product == Orvel_Satellite) {
    settings.lan = false;
    settings.mode = Satellite;
    return;
  }
  switch (word & 0xFFu) {
    case MultiPcDialling:
      settings.mode = RAS;
      settings.lan = true;
      settings.router = false;
      break;
    case MultiPcRouter:
      settings.mode = LAN;
      settings.lan = true;
      settings.router = true;
      break;
    // Access type 3 forces the satellite product even when the product bits chose another.
    case SatelliteAccess:
      settings.lan = false;
      settings.mode = Satellite;
      settings.product = Orvel_Satellite;
      break;
    default:
      settings.lan = false;
      settings.mode = RAS;
      break;
  }
}

}  // namespace ratimo
