// LCP and IPCP packet codes and option numbers (RFC 1661, RFC 1332, RFC 1877).
#pragma once
#include <cstdint>

#include "lineprobe3.h"
#include "probe/wire/ppp.h"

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
// The CHAP algorithm byte of the authentication option: MD5, the only one the probe speaks.
inline constexpr std::uint8_t kChapMd5 = 5;
// The MRU a peer may ask for; outside it is Naked with the nearer limit.
inline constexpr std::uint16_t kMinMru = 128;
inline constexpr std::uint16_t kMaxMru = 4096;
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
// Van Jacobson compression is named by the PPP protocol number of its compressed frames.
inline constexpr std::uint16_t kVanJacobson = ppp::kVjCompressed;
}  // namespace ipcp

}  // namespace ratimo::probe::wire
