// IPv4 datagrams for the stack's tests: building ICMP echo requests and UDP replies, and
// looking into what the stack sent.
#pragma once
#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ratimo::probe::test {

using Bytes = std::vector<std::uint8_t>;

// Computes the Internet checksum. It sums big-endian 16-bit words, pads an odd last byte with a
// zero low byte, folds the carries back into 16 bits and complements the result. Over a header
// whose checksum field is zero it gives the value to store there.
inline std::uint16_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    sum += static_cast<std::uint32_t>(bytes[i] << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0));
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

inline std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// inet_addr yields network byte order, so the value is copied raw into headers by Ipv4 and
// compared raw with Source and Destination.
inline std::uint32_t Address(const char* dotted) { return inet_addr(dotted); }

// Builds a 20-byte header without options (0x45: version 4, five 32-bit words) and TTL 64. The
// checksum is taken over the header alone while its field is still zero, before the payload is
// appended.
inline Bytes Ipv4(std::uint32_t from, std::uint32_t to, std::uint8_t protocol, const Bytes& payload) {
  Bytes d(20, 0);
  d[0] = 0x45;
  Put16(d, 2, static_cast<std::uint16_t>(20 + payload.size()));
  d[8] = 64;
  d[9] = protocol;
  std::memcpy(&d[12], &from, 4);
  std::memcpy(&d[16], &to, 4);
  Put16(d, 10, Checksum(d));
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// Builds an ICMP echo request of type 8 and code 0 with identifier 0x7777 and `size` filler bytes
// of 0x5A. The checksum field is zeroed before Checksum covers the whole message. The default size
// 32 gives a 40-byte ICMP message inside a 60-byte datagram.
inline Bytes EchoRequest(std::uint32_t from, std::uint32_t to, std::uint16_t sequence, std::size_t size = 32) {
  Bytes icmp(8 + size, 0x5A);
  icmp[0] = 8;
  icmp[1] = 0;
  Put16(icmp, 2, 0);
  Put16(icmp, 4, 0x7777);
  Put16(icmp, 6, sequence);
  Put16(icmp, 2, Checksum(icmp));
  return Ipv4(from, to, 1, icmp);
}

// A UDP datagram without a checksum (0 is allowed over IPv4).
inline Bytes Udp(std::uint32_t from, std::uint16_t fromPort, std::uint32_t to, std::uint16_t toPort,
                 const Bytes& payload) {
  Bytes udp(8, 0);
  Put16(udp, 0, fromPort);
  Put16(udp, 2, toPort);
  // The UDP length counts the 8-byte header plus the payload.
  Put16(udp, 4, static_cast<std::uint16_t>(8 + payload.size()));
  udp.insert(udp.end(), payload.begin(), payload.end());
  return Ipv4(from, to, 17, udp);
}

inline std::uint8_t Protocol(std::span<const std::uint8_t> d) { return d[9]; }
inline std::uint32_t Source(std::span<const std::uint8_t> d) {
  std::uint32_t a;
  std::memcpy(&a, &d[12], 4);
  return a;
}
inline std::uint32_t Destination(std::span<const std::uint8_t> d) {
  std::uint32_t a;
  std::memcpy(&a, &d[16], 4);
  return a;
}
inline std::span<const std::uint8_t> Transport(std::span<const std::uint8_t> d) {
  // Skips the IP header by its length in 32-bit words, so options are skipped too: 0x46 skips 24
  // bytes.
  return d.subspan((d[0] & 0x0F) * 4u);
}

// TCP facts of an outgoing datagram.
inline bool IsTcpSyn(std::span<const std::uint8_t> d) {
  // In TCP flag byte 13, the mask 0x12 selects SYN and ACK. The result equals 0x02 only for a bare
  // SYN, that is, a connection attempt and not an answer to one.
  return Protocol(d) == 6 && (Transport(d)[13] & 0x12) == 0x02;
}
inline std::span<const std::uint8_t> TcpPayload(std::span<const std::uint8_t> d) {
  const auto tcp = Transport(d);
  // The high nibble of TCP byte 12 is the header length in 32-bit words; 5 skips 20 bytes.
  return tcp.subspan((tcp[12] >> 4) * 4u);
}
inline bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

}  // namespace ratimo::probe::test
