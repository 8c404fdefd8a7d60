// The control protocols' packet codes (RFC 1661) and LCP's options with their parse and emit.
#pragma once
#include <cstdint>

#include <cstddef>
#include <span>
#include <vector>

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

// The fixed part an option's data must have (MRU, ACCM, authentication, magic number); 0 for
// the others.
std::size_t FixedSize(std::uint8_t option);

// The authentication option: a protocol, and for CHAP its algorithm.
struct Authentication {
  std::uint16_t protocol;
  std::uint8_t chapAlgorithm = 0;  // 0 when the option carries none
};
// The caller has checked FixedSize.
Authentication ParseAuthentication(std::span<const std::uint8_t> data);
void EmitAuthentication(std::vector<std::uint8_t>& out, Authentication authentication);
}  // namespace lcp


}  // namespace ratimo::probe::wire
