// The probe's resolver: an A query to the primary, then the secondary DNS server of the
// running stack, waiting at most 5 s for each.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "probe/ip/ip_stack.h"

namespace ratimo::probe {

inline constexpr std::chrono::milliseconds kDnsWait{5000};

// The host's IPv4 address in network byte order, or nullopt: a name that cannot be asked
// (over 255 characters, a label over 63), no server, no answer with an address, or the stack
// stopped. Blocks the caller; must not be called from a stack callback.
std::optional<std::uint32_t> DnsLookup(IpStack& stack, std::string_view host);

}  // namespace ratimo::probe
