/*
 * Rebuilds whole IPv4/TCP datagrams from Van Jacobson frames. An uncompressed frame carries a full
 * datagram whose IP protocol byte holds the slot number; the code restores TCP there, recomputes
 * the IP checksum and saves the headers in that slot. For a compressed frame, Reader walks the
 * change mask, checksum, deltas and payload, while ApplyTcpChanges and the IP-ID step edit a copy
 * of the slot's header. Both paths write into out_, so each call overwrites the previous result.
 * Fail sets toss_.
 */
#include "probe/ppp/vj_decompressor.h"

#include <algorithm>

#include "probe/wire/bytes.h"
#include "probe/wire/ipv4.h"

namespace ratimo::probe {

namespace {

namespace ip = wire::ipv4;

// TCP header fields, from the start of the TCP header.
constexpr std::size_t kTcpSequence = 4;
constexpr std::size_t kTcpAck = 8;
constexpr std::size_t kTcpDataOffset = 12;
constexpr std::size_t kTcpFlags = 13;
constexpr std::size_t kTcpWindow = 14;
constexpr std::size_t kTcpChecksum = 16;
constexpr std::size_t kTcpUrgent = 18;
constexpr std::size_t kMinTcpHeader = 20;
constexpr std::uint8_t kFlagPush = 0x08;
constexpr std::uint8_t kFlagUrgent = 0x20;

// The change mask of a compressed frame.
constexpr std::uint8_t kNewUrgent = 0x01;
constexpr std::uint8_t kNewWindow = 0x02;
constexpr std::uint8_t kNewAck = 0x04;
constexpr std::uint8_t kNewSequence = 0x08;
constexpr std::uint8_t kPush = 0x10;
constexpr std::uint8_t kNewIpId = 0x20;
constexpr std::uint8_t kNewSlot = 0x40;
constexpr std::uint8_t kSpecials = kNewSequence | kNewAck | kNewWindow | kNewUrgent;
// Combinations an ordinary change never produces: echoed terminal traffic (sequence and ack
// both move by the last segment's length) and one-way data (the sequence moves by it).
constexpr std::uint8_t kSpecialEcho = kNewSequence | kNewWindow | kNewUrgent;
// This is all four bits, 0x0F, and kSpecialEcho is 0x0B. ApplyTcpChanges compares the masked byte
// with both, so only these two exact mixes take the special path.
constexpr std::uint8_t kSpecialData = kSpecials;

// The length of the IP and TCP headers at the front of `bytes`, when both are there whole.
std::optional<std::size_t> HeaderLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ip::kMinHeaderSize || ip::Version(bytes) != 4) return std::nullopt;
  const std::size_t ipHeader = ip::HeaderLength(bytes);
  if (ipHeader < ip::kMinHeaderSize || bytes.size() < ipHeader + kMinTcpHeader) return std::nullopt;
  // The data offset is the high nibble of byte 12, counted in 32-bit words: 0x50 gives 5 * 4 = 20
  // bytes and 0x80 gives 32.
  const std::size_t tcp = (bytes[ipHeader + kTcpDataOffset] >> 4) * 4u;
  if (tcp < kMinTcpHeader || bytes.size() < ipHeader + tcp) return std::nullopt;
  return ipHeader + tcp;
}

// The checksum field is zeroed so its old value is not summed. The 16-bit words are then added and
// carries folded back, e.g. 0x2ABCD becomes 0xABCD + 0x2 = 0xABCF, and the complement of that is
// stored.
void SetIpChecksum(std::span<std::uint8_t> header) {
  wire::Put16(header, ip::kChecksum, 0);
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at + 1 < header.size(); at += 2) sum += wire::Get16(header, at);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  wire::Put16(header, ip::kChecksum, static_cast<std::uint16_t>(~sum));
}

// Reads the compressed frame front to back; every read fails rather than pass its end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint8_t> Byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint16_t> Word() {
    if (bytes_.size() - at_ < 2) return std::nullopt;
    at_ += 2;
    return wire::Get16(bytes_, at_ - 2);
  }
  // A change: one byte 1-255, or a zero byte and two more for 0 and 256-65535.
  std::optional<std::uint16_t> Delta() {
    const auto first = Byte();
    if (!first) return std::nullopt;
    // Byte 0x05 gives 5. Bytes 0x00 0x01 0x2C give 300. A zero byte followed by only one more byte
    // fails.
    return *first ? *first : Word();
  }
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(at_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void Add16(std::span<std::uint8_t> h, std::size_t at, std::uint16_t delta) {
  wire::Put16(h, at, static_cast<std::uint16_t>(wire::Get16(h, at) + delta));
}
void Add32(std::span<std::uint8_t> h, std::size_t at, std::uint32_t delta) {
  wire::Put32(h, at, wire::Get32(h, at) + delta);
}

// Applies the TCP changes of the mask to header `h` (TCP header at `tcp`); `lastData` is the
// payload length of the segment the slot saw last.
bool ApplyTcpChanges(std::uint8_t changes, Reader& in, std::span<std::uint8_t> h, std::size_t tcp,
                     std::uint32_t lastData) {
  // The special mixes move the sequence number, and for echo also the ack, by the last payload
  // length and return at once. They read no deltas and leave the urgent flag, urgent pointer and
  // window as saved.
  switch (changes & kSpecials) {
    case kSpecialEcho:
      Add32(h, tcp + kTcpAck, lastData);
      Add32(h, tcp + kTcpSequence, lastData);
      return true;
    case kSpecialData:
      Add32(h, tcp + kTcpSequence, lastData);
      return true;
    default:
      break;
  }
  if (changes & kNewUrgent) {
    const auto urgent = in.Delta();
    if (!urgent) return false;
    h[tcp + kTcpFlags] |= kFlagUrgent;
    wire::Put16(h, tcp + kTcpUrgent, *urgent);
  } else {
    h[tcp + kTcpFlags] &= static_cast<std::uint8_t>(~kFlagUrgent);
  }
  // After the urgent pointer, deltas are read in the fixed order window, ack, sequence. The 16-bit
  // window wraps on overflow, and so do the 32-bit fields.
  const std::pair<std::uint8_t, std::size_t> moved[] = {
      {kNewWindow, kTcpWindow}, {kNewAck, kTcpAck}, {kNewSequence, kTcpSequence}};
  for (const auto& [bit, field] : moved) {
    if (!(changes & bit)) continue;
    const auto delta = in.Delta();
    if (!delta) return false;
    if (field == kTcpWindow) Add16(h, tcp + field, *delta);
    else Add32(h, tcp + field, *delta);
  }
  return true;
}

}  // namespace

// Every slot starts with length 0, so compressed frames for it fail until an uncompressed frame
// fills it.
void VjDecompressor::Start(unsigned slots, bool slotIdCompressed) {
  slots_.assign(slots, Slot{});
  slotIdCompressed_ = slotIdCompressed;
  last_.reset();
  toss_ = false;
  counters_ = {};
}

void VjDecompressor::Stop() {
  slots_.clear();
  last_.reset();
  toss_ = false;
}

VjDecompressor::Result VjDecompressor::Fail() {
  toss_ = true;
  ++counters_.errors;
  return {Outcome::kError, {}};
}

VjDecompressor::Result VjDecompressor::Uncompressed(std::span<const std::uint8_t> frame) {
  const auto headerLength = HeaderLength(frame);
  if (!headerLength) return Fail();
  const std::size_t total = wire::Get16(frame, ip::kTotalLength);
  const std::size_t slot = frame[ip::kProtocol];
  // total is the frame's own IP length field. It must cover both headers and fit both in what
  // arrived and in out_; any bytes past it are dropped.
  if (total < *headerLength || total > frame.size() || total > kMaxDatagram || slot >= slots_.size())
    return Fail();
  const auto datagram = std::span<std::uint8_t>(out_).first(total);
  std::copy_n(frame.begin(), total, datagram.begin());
  // The protocol byte carried the slot number. It is set back to TCP before the checksum is
  // computed and before the headers are saved.
  datagram[ip::kProtocol] = ip::kProtocolTcp;
  SetIpChecksum(datagram.first(ip::HeaderLength(datagram)));
  Slot& saved = slots_[slot];
  std::copy_n(datagram.begin(), *headerLength, saved.header.begin());
  saved.length = *headerLength;
  last_ = slot;
  toss_ = false;
  ++counters_.uncompressed;
  return {Outcome::kDatagram, datagram};
}

VjDecompressor::Result VjDecompressor::Compressed(std::span<const std::uint8_t> frame) {
  if (!Active()) return Fail();
  Reader in(frame);
  const auto changes = in.Byte();
  if (!changes) return Fail();
  // An explicit slot id sets the implied slot and clears toss_. Without one, the frame is dropped
  // while tossing, or fails when slot ids may not be left out or no slot has been named yet.
  if (*changes & kNewSlot) {
    const auto slot = in.Byte();
    if (!slot || *slot >= slots_.size()) return Fail();
    last_ = *slot;
    toss_ = false;
  } else if (toss_) {
    ++counters_.tossed;
    return {Outcome::kTossed, {}};
  } else if (!slotIdCompressed_ || !last_) {
    return Fail();
  }
  Slot& saved = slots_[*last_];
  if (!saved.length) return Fail();

  // The new header is built on a copy: the slot keeps its state unless the frame is whole.
  std::array<std::uint8_t, kMaxHeader> header = saved.header;
  const auto h = std::span<std::uint8_t>(header).first(saved.length);
  const std::size_t tcp = ip::HeaderLength(h);
  // After the mask and the optional slot byte comes the two-byte TCP checksum, which is stored as
  // sent, not recomputed.
  const auto checksum = in.Word();
  if (!checksum) return Fail();
  wire::Put16(h, tcp + kTcpChecksum, *checksum);
  if (*changes & kPush) h[tcp + kTcpFlags] |= kFlagPush;
  else h[tcp + kTcpFlags] &= static_cast<std::uint8_t>(~kFlagPush);
  // The previous segment's payload is its saved IP total length minus both headers, e.g. 552 - 40
  // = 512.
  const std::uint32_t lastData = wire::Get16(h, ip::kTotalLength) - static_cast<std::uint32_t>(h.size());
  if (!ApplyTcpChanges(*changes, in, h, tcp, lastData)) return Fail();
  if (*changes & kNewIpId) {
    const auto delta = in.Delta();
    if (!delta) return Fail();
    Add16(h, ip::kIdentification, *delta);
  } else {
    // Without an explicit delta, the IP ID moves on by one for each datagram.
    Add16(h, ip::kIdentification, 1);
  }

  const auto data = in.Rest();
  const std::size_t total = h.size() + data.size();
  if (total > kMaxDatagram) return Fail();
  wire::Put16(h, ip::kTotalLength, static_cast<std::uint16_t>(total));
  // The total length is rewritten first, because the checksum covers the IP header, which is the
  // first tcp bytes.
  SetIpChecksum(h.first(tcp));
  saved.header = header;
  std::copy(h.begin(), h.end(), out_.begin());
  std::copy(data.begin(), data.end(), out_.begin() + static_cast<std::ptrdiff_t>(h.size()));
  ++counters_.compressed;
  return {Outcome::kDatagram, std::span<const std::uint8_t>(out_).first(total)};
}

}  // namespace ratimo::probe
