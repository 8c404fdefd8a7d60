// The test client's results: what a starting call returns, and the status values the caller's
// callback receives while and after a transfer runs.
#pragma once
#include <cstdint>

namespace ratimo::probe::http {

namespace start {
inline constexpr int kStarted = 0;
inline constexpr int kNotStarted = 14;  // out of memory, no download folder, no connection
inline constexpr int kBadUrl = 87;
inline constexpr int kNotResolved = 32771;
}  // namespace start

namespace status {
inline constexpr int kDone = 0;  // every document fetched, each answered with 200
inline constexpr int kConnected = 1;
inline constexpr int kProgress = 2;  // low word of a progress value; the percent is above it
inline constexpr int kFailed = 0x8001;
inline constexpr int kTimedOut = 0x8002;
inline constexpr int kAborted = 0x8004;
}  // namespace status

// (percent of the document stored) << 16 | 2; 64-bit arithmetic for large documents.
inline int ProgressStatus(std::uint64_t stored, std::uint64_t total) {
  std::uint64_t percent = 100;
  if (stored < total)
    percent = total <= UINT64_MAX / 100 ? stored * 100 / total : stored / (total / 100);
  return static_cast<int>(percent << 16 | status::kProgress);
}

}  // namespace ratimo::probe::http
