// What the wizard leaves in the machine's registry about its own runs: whether the last run
// ended normally (a crash is reported at the next start), where the log window stood, and the
// program and command line the user interface starts again. A user who may not write the
// machine's file still runs the wizard: those writes are then left out without a word.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace ratimo::check {

// A window rectangle as the registry keeps it: left, top, right, bottom (16 bytes).
struct WindowRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowRect&) const = default;
};

inline constexpr WindowRect kDefaultWindowRect{0, 0, 500, 400};

// The stored rectangle when it still reaches onto `screen`, else the default.
WindowRect PlacedOnScreen(const std::optional<WindowRect>& stored, const WindowRect& screen);

std::vector<std::uint8_t> EncodeRect(const WindowRect& rect);
std::optional<WindowRect> DecodeRect(const std::vector<std::uint8_t>& bytes);

// At start: true when the previous run did not end normally; this run is marked as running.
bool MarkRunStarted(Registry& registry);
// The log window's place from the last run, fitted to `screen`.
WindowRect StoredWindowRect(Registry& registry, const WindowRect& screen);

struct RunEnd {
  std::string programPath;  // the running program, full path
  std::string commandLine;  // the switches of this run
  WindowRect window;        // the log window
};
// At a normal end: the program, its command line and the window's place; the run is marked
// as ended and the 16-bit helper's key goes.
void MarkRunEnded(Registry& registry, const RunEnd& end);

}  // namespace ratimo::check
