/*
 * Splits and builds PPP frames and the control packets and option lists inside them. Received
 * bytes pass through ParseProtocolField, then ControlPacket::Check, then ParseConfigOptions for
 * Configure data; each step returns views into the same buffer. Outgoing packets are written into
 * a caller's span by EmitFrame or EmitControlPacket. Their option data is assembled first in a
 * vector by AppendOption and its 16- and 32-bit forms.
 */
#include "probe/wire/ppp.h"

#include <algorithm>

#include "probe/wire/bytes.h"

namespace ratimo::probe::wire {

Parsed<PppFrame, ProtocolFieldError> ParseProtocolField(std::span<const std::uint8_t> bytes, bool compressedAllowed) {
  if (bytes.empty()) return ProtocolFieldError::kEmpty;
  std::size_t fieldSize = ppp::kProtocolFieldSize;
  std::uint16_t protocol = 0;
  // An odd first byte is the one-byte compressed field, because a full protocol number has an even
  // high byte; 0x21 stands for IP (0x0021).
  if (bytes[0] & 1) {
    if (!compressedAllowed) return ProtocolFieldError::kCompressedNotNegotiated;
    fieldSize = 1;
    protocol = bytes[0];
  } else {
    if (bytes.size() < ppp::kProtocolFieldSize) return ProtocolFieldError::kNoInformation;
    // A two-byte field must end in an odd byte, so 0x00 0x20 is refused.
    if (!(bytes[1] & 1)) return ProtocolFieldError::kSecondByteEven;
    protocol = Get16(bytes, 0);
  }
  // A protocol field with nothing after it is refused, so `information` is never empty.
  if (bytes.size() <= fieldSize) return ProtocolFieldError::kNoInformation;
  return PppFrame{protocol, bytes.subspan(fieldSize)};
}

std::size_t EmitFrame(std::span<std::uint8_t> out, std::uint16_t protocol, std::span<const std::uint8_t> information) {
  const std::size_t size = ppp::kProtocolFieldSize + information.size();
  // Nothing is written to `out` when the frame would not fit.
  if (size > out.size()) return 0;
  Put16(out, 0, protocol);
  std::copy(information.begin(), information.end(), out.begin() + ppp::kProtocolFieldSize);
  return size;
}

std::optional<ControlPacket> ControlPacket::Check(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ppp::kControlHeaderSize) return std::nullopt;
  const std::size_t length = Get16(bytes, ppp::kLength);
  // A length below 4 cannot hold the header. Bytes past the length are dropped as padding by
  // first().
  if (length < ppp::kControlHeaderSize || length > bytes.size()) return std::nullopt;
  return ControlPacket(bytes.first(length));
}

std::size_t EmitControlPacket(std::span<std::uint8_t> out, std::uint16_t protocol, std::uint8_t code,
                              std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const std::size_t size = ppp::kProtocolFieldSize + ppp::kControlHeaderSize + data.size();
  // The second test keeps the length field within 16 bits, allowing data of up to 65531 bytes.
  if (size > out.size() || data.size() > 0xFFFF - ppp::kControlHeaderSize) return 0;
  Put16(out, 0, protocol);
  auto packet = out.subspan(ppp::kProtocolFieldSize);
  packet[ppp::kCode] = code;
  packet[ppp::kIdentifier] = identifier;
  Put16(packet, ppp::kLength, static_cast<std::uint16_t>(ppp::kControlHeaderSize + data.size()));
  // Data starts at offset 4 of the packet, which is byte 6 of `out`.
  std::copy(data.begin(), data.end(), packet.begin() + ppp::kData);
  return size;
}

std::uint16_t ConfigOption::Value16() const { return Get16(data, 0); }
std::uint32_t ConfigOption::Value32() const { return Get32(data, 0); }

Parsed<ConfigOptions, OptionError> ParseConfigOptions(std::span<const std::uint8_t> data) {
  ConfigOptions options;
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at < ppp::kOptionHeaderSize) return OptionError::kRanOutOfData;
    // The length byte counts the two-byte header, so an option with length 6 carries 4 data bytes.
    const std::size_t length = data[at + ppp::kOptionLength];
    // A length of 0 would never advance `at`, and 1 would split the header, so both are errors.
    if (length < ppp::kOptionHeaderSize) return OptionError::kBadHeaderLength;
    if (length > data.size() - at) return OptionError::kRanOutOfData;
    const auto whole = data.subspan(at, length);
    options.push_back({data[at + ppp::kOptionType], whole.subspan(ppp::kOptionData), whole});
    at += length;
  }
  // Empty data gives an empty list, not an error.
  return options;
}

bool AppendOption(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> data) {
  // kMaxOptionData is 253, so the written length byte is at most 255.
  if (data.size() > ppp::kMaxOptionData) return false;
  const std::size_t at = out.size();
  out.resize(at + ppp::kOptionHeaderSize + data.size());
  out[at + ppp::kOptionType] = type;
  out[at + ppp::kOptionLength] = static_cast<std::uint8_t>(ppp::kOptionHeaderSize + data.size());
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at + ppp::kOptionData));
  return true;
}

void AppendOption16(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t value) {
  std::uint8_t bytes[2];
  Put16(bytes, 0, value);
  // The return value can be ignored because two bytes are always within kMaxOptionData.
  AppendOption(out, type, bytes);
}

void AppendOption32(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint32_t value) {
  std::uint8_t bytes[4];
  Put32(bytes, 0, value);
  AppendOption(out, type, bytes);
}

}  // namespace ratimo::probe::wire
