// One connection's volume record: kept running by the sampler, stored by the volume log.
#pragma once
#include <cstdint>
#include <string>

namespace ratimo {

struct CConnectionInfo {
  static constexpr std::uint64_t kUnknownBase = ~std::uint64_t{0};

  std::int64_t start = 0;     // seconds since 1970-01-01 00:00 UTC
  std::int64_t duration = 0;  // seconds
  std::uint64_t rxBytes = 0;
  std::uint64_t txBytes = 0;
  std::uint64_t rxBase = 0;   // raw counter at the record's start; kUnknownBase = not yet read
  std::uint64_t txBase = 0;
  std::string name;           // UTF-8: dial-up entry name, "RAS" or the adapter's description

  // Adds `other` into this record: its start and name win, durations and volumes add up.
  void Accumulate(const CConnectionInfo& other) {
    start = other.start;
    duration += other.duration;
    rxBytes += other.rxBytes;
    txBytes += other.txBytes;
    name = other.name;
  }
};

}  // namespace ratimo
