// What the link boundary lets into IP input.
#include <gtest/gtest.h>

#include <vector>

#include "probe/ip/ipv4_datagram.h"

namespace ratimo::probe::ipv4 {
namespace {

// Builds a buffer of `received` zero bytes with only the version and header-length byte and the
// big-endian total length at offsets 2 and 3 set, so each case varies what arrived against what
// the header claims. For example, Header(0x45, 28, 46) gives 46 bytes that claim 28.
std::vector<std::uint8_t> Header(std::uint8_t versionLength, std::uint16_t total, std::size_t received) {
  std::vector<std::uint8_t> bytes(received, 0);
  if (received > 0) bytes[0] = versionLength;
  if (received > 3) {
    bytes[2] = static_cast<std::uint8_t>(total >> 8);
    bytes[3] = static_cast<std::uint8_t>(total);
  }
  return bytes;
}

// Each case says whether CheckDatagram accepts the bytes and, if it does, the size it trims them
// to. 0x4F claims a 60-byte header, so a total of 40 is too short. 0x44 claims a 16-byte header,
// which is under 20.
TEST(Ipv4Datagram, TotalLengthMustFitWhatArrived) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> accepted;
  } cases[] = {
      {"exact", Header(0x45, 40, 40), 40},
      {"link padding cut off", Header(0x45, 28, 46), 28},
      {"header only", Header(0x45, 20, 20), 20},
      {"options", Header(0x46, 24, 24), 24},
      {"total length over what arrived", Header(0x45, 1500, 60), std::nullopt},
      {"total length under 20", Header(0x45, 19, 40), std::nullopt},
      {"total length under the header", Header(0x4F, 40, 60), std::nullopt},
      {"header length under 20", Header(0x44, 40, 40), std::nullopt},
      {"version 6", Header(0x65, 40, 40), std::nullopt},
      {"shorter than a header", Header(0x45, 10, 10), std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto datagram = CheckDatagram(c.bytes);
    // ASSERT ends the test on a mismatch, so the dereference of c.accepted below only runs when
    // both sides hold a value.
    ASSERT_EQ(datagram.has_value(), c.accepted.has_value()) << c.what;
    if (datagram) {
      EXPECT_EQ(datagram->size(), *c.accepted) << c.what;
    }
  }
}

}  // namespace
}  // namespace ratimo::probe::ipv4
