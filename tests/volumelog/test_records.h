// Connection records for tests: by default the one the data file's byte fixtures hold
// (1.5 MiB received, 1 KiB sent, one hour).
#pragma once
#include <cstdint>
#include <string>

#include "engine/connection_info.h"

namespace ratimo::testing {

inline CConnectionInfo MakeRecord(std::int64_t start, std::string name = "RAS",
                                  std::uint64_t rx = 1572864, std::uint64_t tx = 1024,
                                  std::int64_t duration = 3600) {
  CConnectionInfo r;
  r.start = start;
  r.duration = duration;
  r.rxBytes = rx;
  r.txBytes = tx;
  r.name = std::move(name);
  return r;
}

}  // namespace ratimo::testing
