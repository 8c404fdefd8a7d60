#include "probe/wire/ppp.h"

#include <algorithm>

#include "probe/wire/bytes.h"

namespace ratimo::probe::wire {

ProtocolFieldResult ParseProtocolField(std::span<const std::uint8_t> bytes, bool compressedAllowed) {
  if (bytes.empty()) return {std::nullopt, ProtocolFieldError::kEmpty};
  std::size_t fieldSize = 2;
  std::uint16_t protocol = 0;
  if (bytes[0] & 1) {
    if (!compressedAllowed) return {std::nullopt, ProtocolFieldError::kCompressedNotNegotiated};
    fieldSize = 1;
    protocol = bytes[0];
  } else {
    if (bytes.size() < 2) return {std::nullopt, ProtocolFieldError::kNoInformation};
    if (!(bytes[1] & 1)) return {std::nullopt, ProtocolFieldError::kSecondByteEven};
    protocol = Get16(bytes, 0);
  }
  if (bytes.size() <= fieldSize) return {std::nullopt, ProtocolFieldError::kNoInformation};
  return {PppFrame{protocol, bytes.subspan(fieldSize)}, {}};
}

std::optional<ControlPacket> ControlPacket::Check(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ppp::kControlHeaderSize) return std::nullopt;
  const std::size_t length = Get16(bytes, ppp::kLength);
  if (length < ppp::kControlHeaderSize || length > bytes.size()) return std::nullopt;
  return ControlPacket(bytes.first(length));
}

std::size_t EmitControlPacket(std::span<std::uint8_t> out, std::uint16_t protocol, std::uint8_t code,
                              std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const std::size_t size = 2 + ppp::kControlHeaderSize + data.size();
  if (size > out.size() || data.size() > 0xFFFF - ppp::kControlHeaderSize) return 0;
  Put16(out, 0, protocol);
  auto packet = out.subspan(2);
  packet[ppp::kCode] = code;
  packet[ppp::kIdentifier] = identifier;
  Put16(packet, ppp::kLength, static_cast<std::uint16_t>(ppp::kControlHeaderSize + data.size()));
  std::copy(data.begin(), data.end(), packet.begin() + ppp::kData);
  return size;
}

ConfigOptions ParseConfigOptions(std::span<const std::uint8_t> data) {
  ConfigOptions result;
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at < ppp::kOptionHeaderSize) {
      result.error = OptionError::kRanOutOfData;
      return result;
    }
    const std::size_t length = data[at + ppp::kOptionLength];
    if (length < ppp::kOptionHeaderSize) {
      result.error = OptionError::kBadHeaderLength;
      return result;
    }
    if (length > data.size() - at) {
      result.error = OptionError::kRanOutOfData;
      return result;
    }
    const auto whole = data.subspan(at, length);
    result.options.push_back({data[at], whole.subspan(ppp::kOptionData), whole});
    at += length;
  }
  return result;
}

void AppendOption(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> data) {
  const std::size_t at = out.size();
  out.resize(at + ppp::kOptionHeaderSize + data.size());
  out[at + ppp::kOptionType] = type;
  out[at + ppp::kOptionLength] = static_cast<std::uint8_t>(ppp::kOptionHeaderSize + data.size());
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at + ppp::kOptionData));
}

void AppendOption16(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  AppendOption(out, type, bytes);
}

void AppendOption32(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint32_t value) {
  std::uint8_t bytes[4];
  Put32(bytes, 0, value);
  AppendOption(out, type, bytes);
}

}  // namespace ratimo::probe::wire
