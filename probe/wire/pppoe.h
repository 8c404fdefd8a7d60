// PPPoE frames (RFC 2516) as they travel in Ethernet: the checked view over a received frame,
// the discovery tag walk and the builders for outgoing frames.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lineprobe3.h"

namespace ratimo::probe::wire {

using MacAddress = std::array<std::uint8_t, 6>;

inline constexpr std::uint16_t kEthertypeDiscovery = 0x8863;
inline constexpr std::uint16_t kEthertypeSession = 0x8864;

namespace pppoe {
inline constexpr std::size_t kDestination = 0;
inline constexpr std::size_t kSource = 6;
inline constexpr std::size_t kEthertype = 12;
inline constexpr std::size_t kVersionType = 14;
inline constexpr std::size_t kCode = 15;
inline constexpr std::size_t kSessionId = 16;
inline constexpr std::size_t kLength = 18;
inline constexpr std::size_t kPayload = 20;

inline constexpr std::size_t kHeaderSize = kPayload;
inline constexpr std::size_t kMaxPayload = 1494;
inline constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload;
// The PPP link's MTU and MRU: the session payload less the 2-byte PPP protocol field (1500
// bytes of Ethernet payload less the 6-byte PPPoE header and the protocol field).
inline constexpr std::uint16_t kPppMtu = kMaxPayload - 2;
inline constexpr std::uint8_t kVersionTypeValue = 0x11;
// A discovery tag: type, length of the value, value.
inline constexpr std::size_t kTagType = 0;
inline constexpr std::size_t kTagLength = 2;
inline constexpr std::size_t kTagValue = 4;
inline constexpr std::size_t kTagHeaderSize = kTagValue;

enum Code : std::uint8_t {
  kSessionData = PADX_CODE_SESSION,
  kPado = PADX_CODE_PADO,
  kPadi = PADX_CODE_PADI,
  kPadr = PADX_CODE_PADR,
  kPads = PADX_CODE_PADS,
  kPadt = PADX_CODE_PADT,
};

enum TagType : std::uint16_t {
  kEndOfList = 0x0000,
  kServiceName = PADX_TAG_SERVICE_NAME,
  kAcName = PADX_TAG_AC_NAME,
  kHostUniq = PADX_TAG_HOST_UNIQ,
  kAcCookie = PADX_TAG_AC_COOKIE,
  kVendorSpecific = 0x0105,
  kRelaySessionId = PADX_TAG_RELAY_SESSION_ID,
  kServiceNameError = PADX_TAG_SERVICE_NAME_ERROR,
  kAcSystemError = PADX_TAG_AC_SYSTEM_ERROR,
  kGenericError = PADX_TAG_GENERIC_ERROR,
};
}  // namespace pppoe

// A PPPoE frame whose ethertype is discovery or session and whose length field fits in the
// bytes that arrived. Only Check makes one.
class PppoeFrame {
 public:
  static std::optional<PppoeFrame> Check(std::span<const std::uint8_t> frame);

  MacAddress Destination() const;
  MacAddress Source() const;
  std::uint16_t Ethertype() const;
  std::uint8_t Code() const;
  std::uint16_t SessionId() const;
  // Exactly the bytes the length field names; padding after them is not part of it.
  std::span<const std::uint8_t> Payload() const;

 private:
  explicit PppoeFrame(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> bytes_;
};

struct PppoeTag {
  std::uint16_t type;
  std::span<const std::uint8_t> value;
};

// The tags of a discovery payload in order; nullopt when one claims more bytes than remain.
std::optional<std::vector<PppoeTag>> ParseTags(std::span<const std::uint8_t> payload);

struct PppoeHeader {
  MacAddress destination;
  MacAddress source;
  std::uint16_t ethertype;
  std::uint8_t code;
  std::uint16_t sessionId;
};

// Builds one outgoing frame: the header, then tags or a PPP frame, within kMaxFrame bytes.
class PppoeFrameBuilder {
 public:
  explicit PppoeFrameBuilder(const PppoeHeader& header);
  // False, adding nothing, when the tag would take the payload past kMaxPayload.
  bool AddTag(std::uint16_t type, std::span<const std::uint8_t> value);
  // False, adding nothing, when the bytes would take the payload past kMaxPayload.
  bool AddPayload(std::span<const std::uint8_t> bytes);
  // The finished frame with its length field set.
  std::span<const std::uint8_t> Frame();

 private:
  std::array<std::uint8_t, pppoe::kMaxFrame> buffer_{};
  std::size_t size_ = pppoe::kHeaderSize;
};

}  // namespace ratimo::probe::wire
