// PPP frames as the PPPoE session carries them (RFC 1661): the protocol field, the control
// packet shared by LCP, IPCP, PAP and CHAP (code, identifier, length, data) and the
// type-length-value options of Configure packets.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lineprobe3.h"
#include "probe/wire/parsed.h"

namespace ratimo::probe::wire {

namespace ppp {
inline constexpr std::uint16_t kIp = 0x0021;
inline constexpr std::uint16_t kVjCompressed = 0x002D;
inline constexpr std::uint16_t kVjUncompressed = 0x002F;
inline constexpr std::uint16_t kIpcp = 0x8021;
inline constexpr std::uint16_t kLcp = 0xC021;
inline constexpr std::uint16_t kPap = PPP_PROTOCOL_PAP;
inline constexpr std::uint16_t kChap = PPP_PROTOCOL_CHAP;

inline constexpr std::size_t kProtocolFieldSize = 2;

// Control packet fields.
inline constexpr std::size_t kCode = 0;
inline constexpr std::size_t kIdentifier = 1;
inline constexpr std::size_t kLength = 2;
inline constexpr std::size_t kData = 4;
inline constexpr std::size_t kControlHeaderSize = kData;

// Option fields.
inline constexpr std::size_t kOptionType = 0;
inline constexpr std::size_t kOptionLength = 1;
inline constexpr std::size_t kOptionData = 2;
inline constexpr std::size_t kOptionHeaderSize = kOptionData;
// The length byte counts the header too.
inline constexpr std::size_t kMaxOptionData = 0xFF - kOptionHeaderSize;
}  // namespace ppp

enum class ProtocolFieldError { kEmpty, kCompressedNotNegotiated, kSecondByteEven, kNoInformation };

struct PppFrame {
  std::uint16_t protocol;
  std::span<const std::uint8_t> information;
};

// Splits a PPP frame (no address and control bytes) into protocol and information. A one-byte
// protocol is taken only when `compressedAllowed`.
Parsed<PppFrame, ProtocolFieldError> ParseProtocolField(std::span<const std::uint8_t> bytes, bool compressedAllowed);
// Writes the two-byte protocol field and `information`; returns the size, 0 when `out` is too small.
std::size_t EmitFrame(std::span<std::uint8_t> out, std::uint16_t protocol, std::span<const std::uint8_t> information);

// A control packet whose length field is at least the header and at most what arrived; the
// view ends where the length field says.
class ControlPacket {
 public:
  static std::optional<ControlPacket> Check(std::span<const std::uint8_t> bytes);
  std::uint8_t Code() const { return bytes_[ppp::kCode]; }
  std::uint8_t Identifier() const { return bytes_[ppp::kIdentifier]; }
  std::span<const std::uint8_t> Data() const { return bytes_.subspan(ppp::kData); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  explicit ControlPacket(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> bytes_;
};

// Writes protocol, code, identifier, length and data; returns the size, 0 when `out` is too small.
std::size_t EmitControlPacket(std::span<std::uint8_t> out, std::uint16_t protocol, std::uint8_t code,
                              std::uint8_t identifier, std::span<const std::uint8_t> data);

struct ConfigOption {
  std::uint8_t type;
  std::span<const std::uint8_t> data;  // without type and length
  std::span<const std::uint8_t> whole;  // with them, for echoing in an answer
  // The value of an option whose data the caller has checked to be that long.
  std::uint16_t Value16() const;
  std::uint32_t Value32() const;
};

enum class OptionError { kBadHeaderLength, kRanOutOfData };

using ConfigOptions = std::vector<ConfigOption>;
// The options of a Configure packet's data; an option length below 2 or past the end is an error.
Parsed<ConfigOptions, OptionError> ParseConfigOptions(std::span<const std::uint8_t> data);

// Appends one option (type, 2 + data size, data). False, adding nothing, when the data is
// longer than the length byte can count (kMaxOptionData).
bool AppendOption(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> data);
void AppendOption16(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t value);
void AppendOption32(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint32_t value);

}  // namespace ratimo::probe::wire
