/*
 * Keeps a fixed table of six driver profiles and two lookups over it. FindDriverProfile maps the
 * setup program's 1-based number to a row. NamesProfile tests whether a device name contains one
 * of a profile's identifying strings.
 */
#include "check/core/driver_profile.h"

namespace ratimo::check {
namespace {

using profile_options::kOfferExclusiveUse;
using profile_options::kOfferOtherProtocolOff;

// Row order fixes the numbers: the first row is number 1. Each row follows the struct's field
// order, ending with the offer option bits.
const DriverProfile kProfiles[kProfileCount] = {
    {"orvel", "Orvel PPPoE", "Orvel PPPoE Adapter", "Orvel PPPoE Protokoll", "PPPoE", "Orvel",
     "InstallOrvelPppoe", kOfferExclusiveUse | kOfferOtherProtocolOff},
    {"orvel-business", "Orvel Business PPPoE", "Orvel Business PPPoE Adapter", "Orvel Business PPPoE Protokoll",
     "PPPoE", "Orvel Business", "InstallOrvelBusinessPppoe", kOfferExclusiveUse | kOfferOtherProtocolOff},
    {"orvel-sat", "Orvel Sat PPPoE", "Orvel Sat PPPoE Adapter", "Orvel Sat PPPoE Protokoll", "PPPoE", "Orvel Sat",
     "InstallOrvelSatPppoe", kOfferOtherProtocolOff},
    {"orvel-usb", "Orvel USB Modem PPPoE", "Orvel USB Modem", "Orvel USB Modem Protokoll", "PPPoE", "Orvel USB",
     "InstallOrvelUsbModem", 0},
    {"orvel-pci", "Orvel PCI Modem PPPoE", "Orvel PCI Modem", "Orvel PCI Modem Protokoll", "PPPoE", "Orvel PCI",
     "InstallOrvelPciModem", 0},
    {"onvia", "Onvia PPPoE", "Onvia PPPoE Adapter", "Onvia PPPoE Protokoll", "PPPoE", "Onvia", "InstallOnvia",
     kOfferExclusiveUse},
};

}  // namespace

const DriverProfile* FindDriverProfile(int number) {
  // For example, 1 gives kProfiles[0], 6 gives kProfiles[5], and 0 or 7 gives null.
  return number >= 1 && number <= kProfileCount ? &kProfiles[number - 1] : nullptr;
}

bool NamesProfile(const std::string& deviceName, const DriverProfile& profile) {
  // Driver name, adapter name and first word are tried in that order; empty strings are skipped,
  // because find would match them anywhere. secondWord is not consulted, and a first word shared
  // by several rows matches each of them.
  for (const std::string* name : {&profile.driverName, &profile.adapterName, &profile.firstWord})
    if (!name->empty() && deviceName.find(*name) != std::string::npos) return true;
  return false;
}

}  // namespace ratimo::check
