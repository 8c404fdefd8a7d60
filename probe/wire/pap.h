// PAP packet data (RFC 1334): the Authenticate-Request's peer id and password, and the message
// of an Authenticate-Ack or -Nak.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ratimo::probe::wire {

namespace pap {
enum Code : std::uint8_t { kAuthenticateRequest = 1, kAuthenticateAck = 2, kAuthenticateNak = 3 };
}

struct PapRequest {
  std::span<const std::uint8_t> peerId;
  std::span<const std::uint8_t> password;
};

// Both length bytes must stay within the data.
std::optional<PapRequest> ParsePapRequest(std::span<const std::uint8_t> data);
// Each field is cut at 255 bytes, the most its length byte can say.
std::vector<std::uint8_t> EmitPapRequest(std::string_view peerId, std::string_view password);

// The Msg-Length byte and the message; a length past the data is cut to what is there.
std::span<const std::uint8_t> ParsePapMessage(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> EmitPapMessage(std::string_view message);

}  // namespace ratimo::probe::wire
