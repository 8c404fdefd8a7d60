// The PPP events a test saw, with what their pointers showed during the callback.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ratimo::test {

struct Seen {
  int event, detail;
  std::intptr_t value;
  std::string text;  // what a pointer value pointed at
  bool operator==(const Seen&) const = default;
};

inline std::mutex eventsMutex;
inline std::vector<Seen> events;

inline void Record(int event, int detail, std::intptr_t value) {
  Seen seen{event, detail, value, {}};
  const auto* p = reinterpret_cast<const char*>(value);
  if (event == 3 || event == 4 || event == 7) {
    seen.text.assign(p, event == 3 ? 4 : static_cast<std::size_t>(detail));
    seen.value = 0;
  }
  if (event == 7) {
    EXPECT_EQ(p[detail], '\0');
  }
  std::lock_guard lock(eventsMutex);
  if (event != 5) events.push_back(seen);
}

inline std::vector<Seen> Events() {
  std::lock_guard lock(eventsMutex);
  return events;
}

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
