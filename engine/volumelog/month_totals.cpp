/*
 * Sums records per local month and connection name in a fixed 17-bucket table keyed by
 * Windows-1252 bytes, and the monthly page follows the table's walk order.
 */
#include "engine/volumelog/month_totals.h"

#include "platform/cp1252.h"
#include "platform/local_time.h"

namespace ratimo {

std::uint32_t NameHash(std::string_view cp1252) {
  // Example: "ab" gives 97, then 97 × 33 + 98 = 3299, and 3299 % 17 = 1, so the name lands in
  // bucket 1.
  std::uint32_t hash = 0;
  for (char c : cp1252)
    hash = hash * 33 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return hash;
}

void MonthTotals::Add(const CConnectionInfo& record) {
  const auto local = ToLocalTime(record.start);
  const int month = local ? local->tm_mon + 1 : 0;
  // Names that are equal in the code page share one entry, even when their UTF-8 differs.
  std::string key = Utf8ToCp1252(record.name);
  std::vector<Entry>& bucket = months_[month][NameHash(key) % kNameBuckets];
  for (Entry& entry : bucket) {
    if (entry.cp1252Name == key) {
      entry.total.Accumulate(record);
      return;
    }
  }
  Entry& entry = bucket.emplace_back(Entry{std::move(key), CConnectionInfo{}});
  entry.total.Accumulate(record);
}

std::vector<const CConnectionInfo*> MonthTotals::Month(int month) const {
  std::vector<const CConnectionInfo*> rows;
  if (month < 0 || month >= static_cast<int>(months_.size())) return rows;
  for (const std::vector<Entry>& bucket : months_[month])
    for (auto entry = bucket.rbegin(); entry != bucket.rend(); ++entry) rows.push_back(&entry->total);
  return rows;
}

}  // namespace ratimo
