/*
 * Gives the minimum data size of each LCP option, and reads and writes the authentication option,
 * where a CHAP algorithm byte follows the two-byte protocol.
 */
#include "probe/wire/lcp.h"

#include "probe/wire/bytes.h"

namespace ratimo::probe::wire::lcp {

namespace {
// Authentication option data: the protocol, then for CHAP the algorithm.
constexpr std::size_t kAuthProtocol = 0;
constexpr std::size_t kChapAlgorithm = 2;
}  // namespace

std::size_t FixedSize(std::uint8_t option) {
  switch (option) {
    case kMru:
    case kAuthentication:
      return 2;
    case kAccm:
    case kMagicNumber:
      return 4;
    default:
      return 0;
  }
}

Authentication ParseAuthentication(std::span<const std::uint8_t> data) {
  // FixedSize ensures the two protocol bytes exist. The algorithm byte is optional, so a two-byte
  // option gives chapAlgorithm 0.
  return {Get16(data, kAuthProtocol), data.size() > kChapAlgorithm ? data[kChapAlgorithm] : std::uint8_t{0}};
}

void EmitAuthentication(std::vector<std::uint8_t>& out, Authentication authentication) {
  std::uint8_t value[kChapAlgorithm + 1];
  Put16(value, kAuthProtocol, authentication.protocol);
  value[kChapAlgorithm] = authentication.chapAlgorithm;
  const bool chap = authentication.protocol == ppp::kChap;
  // The algorithm byte is always filled in but included only for CHAP. A non-CHAP option therefore
  // has two data bytes, four with its header.
  AppendOption(out, kAuthentication, std::span<const std::uint8_t>(value).first(chap ? kChapAlgorithm + 1 : kChapAlgorithm));
}

}  // namespace ratimo::probe::wire::lcp
