// The operator's PPPoE drivers, by the number the setup program passes with "p". On this
// system every driver dials through pppd's PPPoE plugin; a profile names the driver, the
// adapter and the protocol as the user knows them, and the pppd peer a repair writes.
#pragma once
#include <string>

namespace ratimo::check {

struct DriverProfile {
  std::string entryName;      // the driver's dial-up entry: the pppd peer of ours
  std::string driverName;     // its dial-up device name
  std::string adapterName;    // its adapter as the help texts name it
  std::string protocolName;   // its protocol as the messages name it
  std::string firstWord;      // a device description containing it belongs to this driver
  std::string secondWord;     // as firstWord, may be empty
  std::string installerEntry; // the installer to start for it (a configured command)
  unsigned options = 0;       // profile_options bits
};

namespace profile_options {
inline constexpr unsigned kOfferOtherProtocolOff = 1u << 0;
inline constexpr unsigned kOfferExclusiveUse = 1u << 1;
}  // namespace profile_options

inline constexpr int kProfileCount = 6;

// Row 1 to 6; null for 0 or anything else.
const DriverProfile* FindDriverProfile(int number);

// The device name names this driver (its driver name, adapter name or first word).
bool NamesProfile(const std::string& deviceName, const DriverProfile& profile);

}  // namespace ratimo::check
