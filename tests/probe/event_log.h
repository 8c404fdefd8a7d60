// The PPP events a test saw, with what their pointers showed during the callback.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lineprobe3.h"

namespace ratimo::test {

// Kept as plain values, so a whole list can be compared with operator==.
struct Seen {
  int event, detail;
  std::intptr_t value;
  std::string text;  // what a pointer value pointed at
  bool operator==(const Seen&) const = default;
};

inline std::mutex eventsMutex;
inline std::vector<Seen> events;

// For address events, 4 bytes are copied from the pointer, and for server message or text,
// `detail` bytes; value is then zeroed, so the comparison does not depend on where the callback's
// buffer happened to be.
inline void Record(int event, int detail, std::intptr_t value) {
  Seen seen{event, detail, value, {}};
  const auto* p = reinterpret_cast<const char*>(value);
  if (event == PPP_EVENT_ADDRESS || event == PPP_EVENT_SERVER_MESSAGE || event == PPP_EVENT_SERVER_TEXT) {
    seen.text.assign(p, event == PPP_EVENT_ADDRESS ? 4 : static_cast<std::size_t>(detail));
    seen.value = 0;
  }
  if (event == PPP_EVENT_SERVER_TEXT) {
    // Server text must have its terminator right after the `detail` bytes.
    EXPECT_EQ(p[detail], '\0');
  }
  std::lock_guard lock(eventsMutex);
  // Session frame events are checked, as the others are, but never kept in the list.
  if (event != PPP_EVENT_SESSION_FRAME) events.push_back(seen);
}

inline std::vector<Seen> Events() {
  std::lock_guard lock(eventsMutex);
  return events;
}

// Looks through a locked copy of the list, so it can be called while events keep arriving.
inline bool HasEvent(int event, int detail) {
  for (const auto& e : Events())
    if (e.event == event && e.detail == detail) return true;
  return false;
}

inline void ClearEvents() {
  std::lock_guard lock(eventsMutex);
  events.clear();
}

}  // namespace ratimo::test
