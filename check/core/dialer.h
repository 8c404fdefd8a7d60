// The dial-up service as step 6 uses it: a temporary entry for one device, a dial that reports
// the states it passes through, and the hang-up. The states and errors keep the dial-up
// service's numbers, which the step's texts and advice are chosen by.
#pragma once
#include <functional>
#include <string>

#include "check/core/dialup_devices.h"

namespace ratimo::check {

namespace dial_state {
inline constexpr int kOpenPort = 0;
inline constexpr int kPortOpened = 1;
inline constexpr int kConnectDevice = 2;
inline constexpr int kDeviceConnected = 3;
inline constexpr int kAllDevicesConnected = 4;
inline constexpr int kAuthenticate = 5;
inline constexpr int kAuthRetry = 7;
inline constexpr int kAuthenticated = 14;
inline constexpr int kStartAuthentication = 19;
inline constexpr int kConnected = 0x2000;
inline constexpr int kDisconnected = 0x2001;
}  // namespace dial_state

namespace dial_error {
inline constexpr int kPortAlreadyOpen = 602;
inline constexpr int kDisconnected = 628;
inline constexpr int kRemoteDisconnected = 629;
inline constexpr int kHardwareFailure = 630;
inline constexpr int kUserDisconnected = 631;
inline constexpr int kPortNotAvailable = 633;
inline constexpr int kNoAnswer = 678;
inline constexpr int kAuthenticationFailure = 691;
inline constexpr int kDeviceFailure = 692;
inline constexpr int kLinkControlTerminated = 734;
}  // namespace dial_error

// The temporary entry of the test: the device and a dummy account.
struct DialEntry {
  std::string name = "DSLCheck";
  DialUpDevice device;
  std::string user = "teb-zqluf/896905";
  std::string password = "orvelTest";
};

class IDialer {
 public:
  virtual ~IDialer() = default;
  // Makes the temporary entry; 0 or the error why it could not.
  virtual int CreateEntry(const DialEntry& entry) = 0;
  // Dials with the entry and returns when the dial or the connection has ended: 0, or the
  // error that ended it. `state` gets every state reached, on this thread, as it happens.
  virtual int Dial(const std::function<void(int state)>& state) = 0;
  // Ends the dial or the connection; any thread, also from within `state`.
  virtual void HangUp() = 0;
  // Removes the temporary entry.
  virtual void DeleteEntry() = 0;
};

// The text of a dial-up error: ours for the service's own codes (600 to 805), the system's
// for the others, else "Unbekannter Fehler (0x.., ..)".
std::string DialErrorText(int error);

}  // namespace ratimo::check
