// The checks LCP and IPCP share for the peer's answer to their Configure-Request: the
// identifier, the option list's framing and, for an Ack, the exact bytes of the request.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probe/wire/ppp.h"

namespace ratimo::probe {

// `what` names the answer in the trace, e.g. "LCP NAK"; nullopt when it is not for our last
// request or its options are malformed.
std::optional<wire::ConfigOptions> CheckAnswer(const char* what, std::uint8_t lastRequestId,
                                               std::uint8_t identifier, std::span<const std::uint8_t> data);

// True when the Ack repeats our request byte for byte (`what` e.g. "LCP ACK").
bool AckMatches(const char* what, std::uint8_t lastRequestId, std::uint8_t identifier,
                const std::optional<std::vector<std::uint8_t>>& request, std::span<const std::uint8_t> data);

// Traces why a peer's request was malformed (`what` e.g. "LCP REQ").
void TraceMalformed(const char* what, wire::OptionError error);

}  // namespace ratimo::probe
