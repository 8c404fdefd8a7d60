// Per month and connection name, the sum of the stored records: the monthly page's rows.
// Within a month the names keep the order of a 17-bucket hash table over their
// Windows-1252 bytes, as the monthly page has always listed them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/connection_info.h"

namespace ratimo {

inline constexpr std::uint32_t kNameBuckets = 17;

// hash × 33 + byte for each byte, the byte taken as signed, in 32-bit unsigned arithmetic.
std::uint32_t NameHash(std::string_view cp1252);

class MonthTotals {
 public:
  // Accumulates `record` into its month (the local month of its start; 0 when the start
  // cannot be converted) under its name.
  void Add(const CConnectionInfo& record);

  // The totals of month 1..12 (0 too) in page order: bucket 0 to 16, and within a bucket
  // the name entered last first.
  std::vector<const CConnectionInfo*> Month(int month) const;

 private:
  struct Entry {
    std::string cp1252Name;
    CConnectionInfo total;
  };
  using Buckets = std::array<std::vector<Entry>, kNameBuckets>;  // each in entry order
  std::array<Buckets, 13> months_;
};

}  // namespace ratimo
