// TCP segments as whole IPv4 datagrams and as the uncompressed frames a header compressor
// sends, built from their fields for the tests of compressed TCP/IP.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ratimo::test::vj {

using Frame = std::vector<std::uint8_t>;

// Change mask bits of a compressed frame.
constexpr std::uint8_t U = 0x01, W = 0x02, A = 0x04, S = 0x08, P = 0x10, I = 0x20, C = 0x40;
// TCP flags.
constexpr std::uint8_t kAck = 0x10, kPsh = 0x08, kUrg = 0x20;

struct Segment {
  std::uint16_t ipId = 100;
  std::uint32_t seq = 1000, ack = 5000;
  std::uint16_t window = 8192, urgent = 0;
  std::uint8_t flags = kAck;
  std::uint16_t tcpChecksum = 0xBEEF;
  Frame ipOptions, tcpOptions;
  std::string payload = "0123456789";
};

inline void Put16(Frame& f, std::size_t at, std::uint16_t v) {
  f[at] = static_cast<std::uint8_t>(v >> 8);
  f[at + 1] = static_cast<std::uint8_t>(v);
}
inline void Put32(Frame& f, std::size_t at, std::uint32_t v) {
  Put16(f, at, static_cast<std::uint16_t>(v >> 16));
  Put16(f, at + 2, static_cast<std::uint16_t>(v));
}

// The whole IPv4/TCP datagram, IP header checksum included.
inline Frame Datagram(const Segment& s) {
  const std::size_t ip = 20 + s.ipOptions.size(), tcp = 20 + s.tcpOptions.size();
  Frame d(ip + tcp + s.payload.size());
  d[0] = static_cast<std::uint8_t>(0x40 | ip / 4);
  Put16(d, 2, static_cast<std::uint16_t>(d.size()));
  Put16(d, 4, s.ipId);
  d[6] = 0x40;  // don't fragment
  d[8] = 64;
  d[9] = 6;
  Put32(d, 12, 0x0A400001);
  Put32(d, 16, 0x0A400002);
  std::copy(s.ipOptions.begin(), s.ipOptions.end(), d.begin() + 20);
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < ip; at += 2) sum += static_cast<std::uint32_t>(d[at] << 8 | d[at + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  Put16(d, 10, static_cast<std::uint16_t>(~sum));
  Put16(d, ip + 0, 80);
  Put16(d, ip + 2, 40000);
  Put32(d, ip + 4, s.seq);
  Put32(d, ip + 8, s.ack);
  d[ip + 12] = static_cast<std::uint8_t>(tcp / 4 << 4);
  d[ip + 13] = s.flags;
  Put16(d, ip + 14, s.window);
  Put16(d, ip + 16, s.tcpChecksum);
  Put16(d, ip + 18, s.urgent);
  std::copy(s.tcpOptions.begin(), s.tcpOptions.end(), d.begin() + static_cast<std::ptrdiff_t>(ip + 20));
  std::copy(s.payload.begin(), s.payload.end(), d.begin() + static_cast<std::ptrdiff_t>(ip + tcp));
  return d;
}

// What a compressor sends to fill a slot: the datagram with the slot id in the protocol byte
// and the checksum left as it was.
inline Frame Uncompressed(const Segment& s, std::uint8_t slot) {
  Frame f = Datagram(s);
  f[9] = slot;
  return f;
}

}  // namespace ratimo::test::vj
