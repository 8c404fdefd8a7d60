/*
 * Reads and writes PPPoE frames at the fixed Ethernet and PPPoE header offsets. PppoeFrame::Check
 * validates the ethertype and length and trims the view, after which the accessors read fields
 * without bounds tests. ParseTags walks a discovery payload as type-length-value tags.
 * PppoeFrameBuilder fills a fixed kMaxFrame buffer: the constructor writes the header, AddTag and
 * AddPayload append after it, and Frame stamps the length. Frame must therefore be called after
 * the last append.
 */
#include "probe/wire/pppoe.h"

#include <algorithm>

#include "probe/wire/bytes.h"

namespace ratimo::probe::wire {

namespace {
// Callers pass offset 0 or 6, which Check has ensured lie inside the 20-byte header.
MacAddress MacAt(std::span<const std::uint8_t> b, std::size_t at) {
  MacAddress mac;
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), mac.size(), mac.begin());
  return mac;
}
}  // namespace

std::optional<PppoeFrame> PppoeFrame::Check(std::span<const std::uint8_t> frame) {
  if (frame.size() < pppoe::kHeaderSize) return std::nullopt;
  const std::uint16_t type = Get16(frame, pppoe::kEthertype);
  if (type != kEthertypeDiscovery && type != kEthertypeSession) return std::nullopt;
  const std::size_t length = Get16(frame, pppoe::kLength);
  // `frame.size()` is at least 20 here, so the subtraction cannot wrap.
  if (length > frame.size() - pppoe::kHeaderSize) return std::nullopt;
  return PppoeFrame(frame.first(pppoe::kHeaderSize + length));
}

MacAddress PppoeFrame::Destination() const { return MacAt(bytes_, pppoe::kDestination); }
MacAddress PppoeFrame::Source() const { return MacAt(bytes_, pppoe::kSource); }
std::uint16_t PppoeFrame::Ethertype() const { return Get16(bytes_, pppoe::kEthertype); }
std::uint8_t PppoeFrame::Code() const { return bytes_[pppoe::kCode]; }
std::uint16_t PppoeFrame::SessionId() const { return Get16(bytes_, pppoe::kSessionId); }
std::span<const std::uint8_t> PppoeFrame::Payload() const { return bytes_.subspan(pppoe::kPayload); }

std::optional<std::vector<PppoeTag>> ParseTags(std::span<const std::uint8_t> payload) {
  std::vector<PppoeTag> tags;
  std::size_t at = 0;
  while (at < payload.size()) {
    // One to three trailing bytes that cannot hold a tag header fail the whole walk.
    if (payload.size() - at < pppoe::kTagHeaderSize) return std::nullopt;
    const auto tag = payload.subspan(at);
    const std::size_t length = Get16(tag, pppoe::kTagLength);
    // A final tag declaring length 2 with only one value byte after its header gives nullopt.
    if (length > tag.size() - pppoe::kTagHeaderSize) return std::nullopt;
    tags.push_back({Get16(tag, pppoe::kTagType), tag.subspan(pppoe::kTagValue, length)});
    // An End-Of-List tag is returned like any other; the loop stops only at the end of the
    // payload.
    at += pppoe::kTagHeaderSize + length;
  }
  return tags;
}

PppoeFrameBuilder::PppoeFrameBuilder(const PppoeHeader& header) {
  std::span<std::uint8_t> b(buffer_);
  std::copy(header.destination.begin(), header.destination.end(), b.begin() + pppoe::kDestination);
  std::copy(header.source.begin(), header.source.end(), b.begin() + pppoe::kSource);
  Put16(b, pppoe::kEthertype, header.ethertype);
  // The version/type byte is always 0x11. The length field stays zero until Frame sets it.
  b[pppoe::kVersionType] = pppoe::kVersionTypeValue;
  b[pppoe::kCode] = header.code;
  Put16(b, pppoe::kSessionId, header.sessionId);
}

bool PppoeFrameBuilder::AddTag(std::uint16_t type, std::span<const std::uint8_t> value) {
  // Comparing against the room left keeps the sum from passing the buffer. With size_ starting at
  // 20, exactly 1494 payload bytes fit.
  if (pppoe::kTagHeaderSize + value.size() > buffer_.size() - size_) return false;
  const auto tag = std::span<std::uint8_t>(buffer_).subspan(size_);
  Put16(tag, pppoe::kTagType, type);
  Put16(tag, pppoe::kTagLength, static_cast<std::uint16_t>(value.size()));
  std::copy(value.begin(), value.end(), tag.begin() + pppoe::kTagValue);
  size_ += pppoe::kTagHeaderSize + value.size();
  return true;
}

bool PppoeFrameBuilder::AddPayload(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > buffer_.size() - size_) return false;
  std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
  return true;
}

std::span<const std::uint8_t> PppoeFrameBuilder::Frame() {
  // The length counts everything after the 20-byte header; one tag with a 4-byte value gives 8.
  // Calling Frame again after more appends rewrites it.
  Put16(buffer_, pppoe::kLength, static_cast<std::uint16_t>(size_ - pppoe::kHeaderSize));
  return std::span<const std::uint8_t>(buffer_).first(size_);
}

}  // namespace ratimo::probe::wire
