#include "probe/ip/ipv4_datagram.h"

#include "probe/wire/bytes.h"

namespace ratimo::probe::ipv4 {

std::optional<std::span<const std::uint8_t>> CheckDatagram(std::span<const std::uint8_t> received) {
  if (received.size() < kMinHeader) return std::nullopt;
  const std::uint8_t versionLength = received[kVersionHeaderLength];
  const std::size_t headerLength = (versionLength & 0x0Fu) * 4u;
  const std::size_t total = wire::Get16(received, kTotalLength);
  if (versionLength >> 4 != 4 || headerLength < kMinHeader || total < headerLength ||
      total > received.size())
    return std::nullopt;
  return received.first(total);
}

}  // namespace ratimo::probe::ipv4
