/*
 * Validates the IPv4 header against the received bytes and returns the datagram cut to its Total
 * Length, or nullopt when the header cannot hold.
 */
#include "probe/ip/ipv4_datagram.h"

#include "probe/wire/bytes.h"
#include "probe/wire/ipv4.h"

namespace ratimo::probe::ipv4 {

std::optional<std::span<const std::uint8_t>> CheckDatagram(std::span<const std::uint8_t> received) {
  namespace field = wire::ipv4;
  // The size test comes first so that reading the header length and Total Length stays inside the
  // buffer.
  if (received.size() < field::kMinHeaderSize) return std::nullopt;
  const std::size_t headerLength = field::HeaderLength(received);
  const std::size_t total = wire::Get16(received, field::kTotalLength);
  if (field::Version(received) != 4 || headerLength < field::kMinHeaderSize || total < headerLength ||
      total > received.size())
    return std::nullopt;
  return received.first(total);
}

}  // namespace ratimo::probe::ipv4
