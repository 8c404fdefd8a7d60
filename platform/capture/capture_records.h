// The capture driver's buffer format: records one after the other, each a header, its data at
// `headerLength` from the record's start, and the next record at the following multiple of 4.
// In statistics mode every record's data is three (packets, bytes) pairs of 64-bit counters:
// all counted traffic, received, transmitted, for the interval since the previous record.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ratimo::capture {

struct RecordHeader {
  std::uint32_t seconds = 0;
  std::uint32_t microseconds = 0;
  std::uint32_t capturedLength = 0;
  std::uint32_t wireLength = 0;
  std::uint16_t headerLength = 0;
};

// U32 seconds, U32 microseconds, U32 captured length, U32 wire length, U16 header length.
constexpr std::size_t kHeaderFields = 18;
// The header length the stand-in writes: the fields padded to a multiple of 4.
constexpr std::uint16_t kHeaderLength = 20;

enum StatsCounter { kAll = 0, kReceived = 1, kTransmitted = 2 };

struct StatsCounts {
  std::uint64_t packets[3] = {};
  std::uint64_t bytes[3] = {};
};
constexpr std::size_t kStatsDataSize = 48;

// Appends one statistics record with its padding.
void AppendStatsRecord(std::vector<std::uint8_t>& buffer, std::uint32_t seconds,
                       std::uint32_t microseconds, const StatsCounts& counts);

using RecordVisit =
    std::function<void(const RecordHeader& header, std::span<const std::uint8_t> data)>;

// Hands every whole record of `bytes` to `visit`, in order. The walk ends at the first record
// whose header or data does not fit into the bytes, or whose header length is shorter than
// the header itself. Returns the number of records visited.
std::size_t WalkRecords(std::span<const std::uint8_t> bytes, const RecordVisit& visit);

// The counters of a statistics record's data; nullopt when it is too short.
std::optional<StatsCounts> ParseStats(std::span<const std::uint8_t> data);

}  // namespace ratimo::capture
