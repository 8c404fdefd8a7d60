// How long the log keeps a record: from local midnight on the 1st of the month eleven
// months back (in December: 1 January of the same year), so that twelve calendar months
// show, the current one included.
#pragma once
#include <cstdint>

#include "engine/volumelog/record_file.h"

namespace ratimo {

// The first second that is kept; the system decides on daylight saving time. When that
// date cannot be built, nothing expires.
std::int64_t ExpiryCutoff(std::int64_t now);

// Removes the records that started before `cutoff`, keeping the order of the rest.
// Returns how many went.
std::size_t DropExpired(RecordList& records, std::int64_t cutoff);

}  // namespace ratimo
