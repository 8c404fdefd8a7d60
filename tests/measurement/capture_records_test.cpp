// The capture driver's record walk: every malformed buffer ends the walk, nothing is read
// past the bytes, and well-formed records come out as written.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/capture/capture_records.h"

namespace ratimo::capture {
namespace {

// Builds the 18-byte raw header the walk reads: seconds, microseconds, captured length and wire
// length (set equal to the captured length), 4 bytes each, then a 2-byte header length, all copied
// in host byte order. Records written by AppendStatsRecord use a header length of 20, that is
// these 18 bytes plus 2 bytes of padding.
std::vector<std::uint8_t> Header(std::uint32_t caplen, std::uint16_t hdrlen, std::uint32_t sec = 1) {
  std::vector<std::uint8_t> bytes(18);
  const std::uint32_t usec = 0, wirelen = caplen;
  std::memcpy(bytes.data(), &sec, 4);
  std::memcpy(bytes.data() + 4, &usec, 4);
  std::memcpy(bytes.data() + 8, &caplen, 4);
  std::memcpy(bytes.data() + 12, &wirelen, 4);
  std::memcpy(bytes.data() + 16, &hdrlen, 2);
  return bytes;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n); }

// Index i gets base + i packets and (base + i) * 1000 bytes, so Counts(7) gives 8000 received
// bytes, 9000 transmitted bytes and 7 packets in all, as checked below.
StatsCounts Counts(std::uint64_t base) {
  StatsCounts counts;
  for (int i = 0; i < 3; ++i) {
    counts.packets[i] = base + i;
    counts.bytes[i] = (base + i) * 1000;
  }
  return counts;
}

TEST(CaptureRecordsTest, WrittenRecordsWalkBackUnchanged) {
  std::vector<std::uint8_t> buffer;
  AppendStatsRecord(buffer, 100, 250'000, Counts(1));
  AppendStatsRecord(buffer, 101, 250'000, Counts(7));
  EXPECT_EQ(buffer.size(), 2 * 68u);  // 20-byte header, 48 bytes of data, already aligned
  std::vector<std::pair<RecordHeader, StatsCounts>> seen;
  // The walk returns how many records it visited; the callback gets each header and the span of
  // that record's data.
  EXPECT_EQ(WalkRecords(buffer, [&](const RecordHeader& h, std::span<const std::uint8_t> data) {
              seen.emplace_back(h, *ParseStats(data));
            }),
            2u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first.seconds, 100u);
  EXPECT_EQ(seen[0].first.microseconds, 250'000u);
  EXPECT_EQ(seen[0].first.headerLength, kHeaderLength);
  EXPECT_EQ(seen[1].second.bytes[kReceived], 8000u);
  EXPECT_EQ(seen[1].second.bytes[kTransmitted], 9000u);
  EXPECT_EQ(seen[1].second.packets[kAll], 7u);
}

TEST(CaptureRecordsTest, MalformedBuffersEndTheWalkWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t visited;
  };
  // A complete record: header length 20 plus 48 data bytes makes 68, a multiple of 4, so the walk
  // goes straight on to whatever follows it.
  const std::vector<std::uint8_t> good = Join({Header(48, 20), Zeros(2), Zeros(48)});
  // Each case names how many records the walk must visit before it stops. A record starts on a
  // multiple of 4 (18 + 3 = 21 rounds up to 24), and the last record may lack its padding. A
  // header length under 18 ends the walk. Lengths near 2^32 must not wrap: 0xFFFFFFFF + 0xFFFF in
  // 32 bits gives 0xFFFE, which would seem to fit.
  const Case cases[] = {
      {"empty", {}, 0},
      {"truncated header", Zeros(17), 0},
      {"header length shorter than the header", Join({Header(48, 10), Zeros(60)}), 0},
      {"zero-length record", Join({Header(0, 0), Zeros(64)}), 0},
      {"header length beyond the bytes", Join({Header(0, 400), Zeros(64)}), 0},
      {"captured length beyond the bytes", Join({Header(49, 20), Zeros(2), Zeros(48)}), 0},
      {"captured length near 2^32", Join({Header(0xFFFFFFF0u, 20), Zeros(80)}), 0},
      {"header length and captured length wrapping 32 bits",
       Join({Header(0xFFFFFFFFu, 0xFFFF), Zeros(80)}), 0},
      {"one good record, then a truncated one", Join({good, Header(48, 20)}), 1},
      {"one good record, then a stray byte", Join({good, Zeros(1)}), 1},
      {"odd sizes: the next record starts at the multiple of 4",
       Join({Header(3, 18), Zeros(3), Zeros(3), good}), 2},
      {"last record without its padding", Join({good, Header(1, 18), Zeros(1)}), 2},
      {"header-only record (no data) is a record", Join({Header(0, 18), Zeros(2), good}), 2},
  };
  // The visit count and the callback count must agree, and each data span must match its captured
  // length.
  for (const auto& c : cases) {
    std::size_t calls = 0;
    const std::size_t visited =
        WalkRecords(c.bytes, [&](const RecordHeader& header, std::span<const std::uint8_t> data) {
          ++calls;
          EXPECT_EQ(data.size(), header.capturedLength) << c.what;
          // The data lies inside the buffer.
          EXPECT_GE(data.data(), c.bytes.data()) << c.what;
          EXPECT_LE(data.data() + data.size(), c.bytes.data() + c.bytes.size()) << c.what;
        });
    EXPECT_EQ(visited, c.visited) << c.what;
    EXPECT_EQ(calls, c.visited) << c.what;
  }
}

// ParseStats needs the full 48 bytes of statistics; longer data is accepted and shorter data is
// not.
TEST(CaptureRecordsTest, StatisticsNeedTheWholeData) {
  EXPECT_FALSE(ParseStats(Zeros(47)).has_value());
  EXPECT_TRUE(ParseStats(Zeros(48)).has_value());
  EXPECT_TRUE(ParseStats(Zeros(64)).has_value());
}

}  // namespace
}  // namespace ratimo::capture
