// libFuzzer target for the capture record walk: any bytes, no read outside them, no endless
// walk, and every visited record's data inside the buffer.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/capture/capture_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t calls = 0;
  const std::size_t visited = ratimo::capture::WalkRecords(
      bytes, [&](const ratimo::capture::RecordHeader& header, std::span<const std::uint8_t> record) {
        ++calls;
        if (record.data() < data || record.data() + record.size() > data + size ||
            record.size() != header.capturedLength || header.headerLength < 18)
          std::abort();
        (void)ratimo::capture::ParseStats(record);
      });
  // Each record takes at least 20 bytes.
  if (visited != calls || visited > size / 20 + 1) std::abort();
  return 0;
}
