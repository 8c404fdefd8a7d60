/*
 * Computes the oldest start time the volume log keeps and removes older records in place. The
 * cutoff is computed first and then handed to the list.
 */
#include "engine/volumelog/expiry.h"

#include <algorithm>
#include <limits>

#include "platform/local_time.h"

namespace ratimo {

std::int64_t ExpiryCutoff(std::int64_t now) {
  constexpr std::int64_t kKeepAll = std::numeric_limits<std::int64_t>::min();
  const auto today = ToLocalTime(now);
  if (!today) return kKeepAll;
  const int year = today->tm_year + 1900;
  const int month = today->tm_mon + 1;
  // Example: month 3 of year Y gives 1 April of Y−1, so April to March makes twelve months with
  // the current one last.
  const auto cutoff = month == 12 ? FromLocalTime(year, 1, 1) : FromLocalTime(year - 1, month + 1, 1);
  return cutoff.value_or(kKeepAll);
}

std::size_t DropExpired(RecordList& records, std::int64_t cutoff) {
  const auto kept = std::remove_if(records.begin(), records.end(),
                                   [cutoff](const CConnectionInfo& r) { return r.start < cutoff; });
  const auto dropped = static_cast<std::size_t>(records.end() - kept);
  records.erase(kept, records.end());
  return dropped;
}

}  // namespace ratimo
