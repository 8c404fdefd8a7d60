// The few IPv4 header facts the link boundary checks before a datagram enters the stack.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace ratimo::probe::ipv4 {

// The datagram within the received bytes: version 4, a header of at least 20 bytes, and a
// Total Length that covers the header and fits in what arrived (link padding after it is cut
// off). nullopt for anything else: such a datagram is dropped.
std::optional<std::span<const std::uint8_t>> CheckDatagram(std::span<const std::uint8_t> received);

}  // namespace ratimo::probe::ipv4
