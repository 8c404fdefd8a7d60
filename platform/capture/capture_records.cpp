/*
 * Reads and writes the capture buffer's record format, with every field copied in host byte order.
 * AppendStatsRecord writes the header fields, zero-pads them to kHeaderLength, writes the six
 * counters and pads the record to a multiple of 4. WalkRecords reads headers back one record at a
 * time, checks that each fits, and passes the data span to the visitor. ParseStats decodes the
 * counters that AppendStatsRecord laid out.
 */
#include "platform/capture/capture_records.h"

#include <cstring>

namespace ratimo::capture {
namespace {

// memcpy reads a value at any alignment, which the packed 18-byte header needs.
template <class T>
T Load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Put(std::vector<std::uint8_t>& buffer, T value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  buffer.insert(buffer.end(), bytes, bytes + sizeof value);
}

}  // namespace

void AppendStatsRecord(std::vector<std::uint8_t>& buffer, std::uint32_t seconds,
                       std::uint32_t microseconds, const StatsCounts& counts) {
  const std::size_t start = buffer.size();
  Put(buffer, seconds);
  Put(buffer, microseconds);
  Put(buffer, static_cast<std::uint32_t>(kStatsDataSize));
  Put(buffer, static_cast<std::uint32_t>(kStatsDataSize));
  Put(buffer, kHeaderLength);
  // Zero-pads the 18 bytes of fields to 20, so the data begins at the header length written above.
  buffer.resize(start + kHeaderLength, 0);
  // Pairs go in the order all, received, transmitted, each as packets then bytes: 16 bytes per
  // pair, matching ParseStats' offsets.
  for (int i = 0; i < 3; ++i) {
    Put(buffer, counts.packets[i]);
    Put(buffer, counts.bytes[i]);
  }
  // 20 + 48 = 68, and (68 + 3) & ~3 = 68, so this record needs no padding and takes 68 bytes.
  buffer.resize(start + ((kHeaderLength + kStatsDataSize + 3) & ~std::size_t{3}), 0);
}

std::size_t WalkRecords(std::span<const std::uint8_t> bytes, const RecordVisit& visit) {
  std::size_t offset = 0, visited = 0;
  // Fewer than 18 bytes left cannot hold a header, so the walk ends there.
  while (bytes.size() - offset >= kHeaderFields) {
    const std::uint8_t* record = bytes.data() + offset;
    RecordHeader header;
    header.seconds = Load<std::uint32_t>(record);
    header.microseconds = Load<std::uint32_t>(record + 4);
    header.capturedLength = Load<std::uint32_t>(record + 8);
    header.wireLength = Load<std::uint32_t>(record + 12);
    header.headerLength = Load<std::uint16_t>(record + 16);
    const std::size_t left = bytes.size() - offset;
    // 64-bit sums: a header length and a captured length near their limits cannot wrap.
    const std::uint64_t end = std::uint64_t{header.headerLength} + header.capturedLength;
    if (header.headerLength < kHeaderFields || end > left) break;
    visit(header, bytes.subspan(offset + header.headerLength, header.capturedLength));
    ++visited;
    // For example, a header length of 20 and a captured length of 50 give an end of 70, so the
    // next record starts at 72.
    const std::uint64_t next = (end + 3) & ~std::uint64_t{3};
    // Padding that reaches the end of the bytes means no further record; this also keeps offset
    // below the size.
    if (next >= left) break;
    offset += static_cast<std::size_t>(next);
  }
  return visited;
}

std::optional<StatsCounts> ParseStats(std::span<const std::uint8_t> data) {
  // Data longer than 48 bytes is accepted and the extra bytes are ignored.
  if (data.size() < kStatsDataSize) return std::nullopt;
  StatsCounts counts;
  for (int i = 0; i < 3; ++i) {
    counts.packets[i] = Load<std::uint64_t>(data.data() + 16 * i);
    counts.bytes[i] = Load<std::uint64_t>(data.data() + 16 * i + 8);
  }
  return counts;
}

}  // namespace ratimo::capture
