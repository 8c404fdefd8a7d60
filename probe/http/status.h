// The progress value a transfer reports while it stores a document of known length.
#pragma once
#include <cstdint>

#include "lineprobe3.h"

namespace ratimo::probe::http {

// (percent of the document stored) << 16 | HTTP_STATUS_PROGRESS; 64-bit arithmetic for large
// documents.
inline int ProgressStatus(std::uint64_t stored, std::uint64_t total) {
  std::uint64_t percent = 100;
  if (stored < total)
    percent = total <= UINT64_MAX / 100 ? stored * 100 / total : stored / (total / 100);
  return static_cast<int>(percent << 16 | HTTP_STATUS_PROGRESS);
}

}  // namespace ratimo::probe::http
