// The probe's resolver: an A query to the primary and the secondary DNS server of the running
// stack. A query right after the link came up can be lost (the server's side may not be ready
// for it yet), so each server is asked after a short first wait once more, and a late answer to
// the first query still counts: a user waits only as long as the server needs to answer, and
// at most 5 s per server when none does.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "probe/ip/ip_stack.h"

namespace ratimo::probe {

// The waits after asking each server in a round: every server gets the first round's query,
// then those still silent the second round's. Their sum is what one silent server costs.
inline constexpr std::chrono::milliseconds kDnsRoundWaits[] = {std::chrono::milliseconds{1000},
                                                               std::chrono::milliseconds{4000}};

// The host's IPv4 address in network byte order, or nullopt: a name that cannot be asked
// (over 255 characters, a label over 63), no server, no answer with an address, or the stack
// stopped. Blocks the caller; must not be called from a stack callback.
std::optional<std::uint32_t> DnsLookup(IpStack& stack, std::string_view host);

}  // namespace ratimo::probe
