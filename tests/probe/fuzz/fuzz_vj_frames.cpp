// libFuzzer: a run of compressed and uncompressed TCP/IP frames through one decompressor.
// Input: a first byte (bit 0: slot ids may be left out; the rest: the number of slots - 1,
// up to 64), then records of a kind byte (bit 0: compressed), a 16-bit length and the frame.
// Each frame sits in an allocation of exactly its size, so a read past it is caught; every
// datagram that comes out must be one the stack can take.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "probe/ppp/vj_decompressor.h"

namespace {

using ratimo::probe::VjDecompressor;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckDatagram(std::span<const std::uint8_t> d) {
  Require(d.size() >= 40 && d.size() <= VjDecompressor::kMaxDatagram);
  Require(d[0] >> 4 == 4 && d[9] == 6);
  Require((std::size_t{d[2]} << 8 | d[3]) == d.size());
  const std::size_t ip = (d[0] & 0x0Fu) * 4u;
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < ip; at += 2) sum += static_cast<std::uint32_t>(d[at] << 8 | d[at + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  Require(sum == 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  VjDecompressor vj;
  vj.Start((data[0] >> 1) % 64 + 1, data[0] & 1);
  std::size_t at = 1;
  while (size - at >= 3) {
    const bool compressed = data[at] & 1;
    const std::size_t length = std::min<std::size_t>(std::size_t{data[at + 1]} << 8 | data[at + 2], size - at - 3);
    at += 3;
    const auto frame = std::make_unique<std::uint8_t[]>(length);
    std::copy_n(data + at, length, frame.get());
    at += length;
    const std::span<const std::uint8_t> bytes(frame.get(), length);
    const auto result = compressed ? vj.Compressed(bytes) : vj.Uncompressed(bytes);
    if (result.outcome == VjDecompressor::Outcome::kDatagram) CheckDatagram(result.datagram);
    else Require(result.datagram.empty());
  }
  return 0;
}
