// LCP and IPCP packet codes and option numbers (RFC 1661, RFC 1332, RFC 1877).
#pragma once
#include <cstdint>

#include "lineprobe3.h"

namespace ratimo::probe::wire {

namespace cp {
enum Code : std::uint8_t {
  kConfigureRequest = 1,
  kConfigureAck = 2,
  kConfigureNak = 3,
  kConfigureReject = 4,
  kTerminateRequest = 5,
  kTerminateAck = 6,
  kCodeReject = 7,
  kProtocolReject = 8,
  kEchoRequest = 9,
  kEchoReply = 10,
  kDiscardRequest = 11,
  kIdentification = 12,
};
}  // namespace cp

namespace lcp {
enum Option : std::uint8_t {
  kMru = PPP_LCP_OPTION_MRU,
  kAccm = 2,
  kAuthentication = PPP_LCP_OPTION_AUTHENTICATION,
  kQuality = 4,
  kMagicNumber = 5,
  kReserved6 = 6,
  kProtocolCompression = PPP_LCP_OPTION_PROTOCOL_COMPRESSION,
  kAddressControlCompression = PPP_LCP_OPTION_ADDRESS_CONTROL_COMPRESSION,
};
inline constexpr std::uint8_t kHighestOption = 8;
inline constexpr std::uint8_t kChapMd5 = 5;
// Echo-Request and Echo-Reply data starts with the sender's magic number.
inline constexpr std::size_t kEchoMagic = 0;
inline constexpr std::size_t kEchoMagicSize = 4;
}  // namespace lcp

namespace ipcp {
enum Option : std::uint8_t {
  kIpAddresses = 1,
  kCompression = 2,
  kIpAddress = 3,
  kPrimaryDns = 129,
  kPrimaryNbns = 130,
  kSecondaryDns = 131,
  kSecondaryNbns = 132,
};
inline constexpr std::uint8_t kHighestOption = 132;
inline constexpr std::uint16_t kVanJacobson = 0x002D;
}  // namespace ipcp

}  // namespace ratimo::probe::wire
