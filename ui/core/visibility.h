// Which display is shown: the toolbar or the compact window, always, only during a dial-up
// connection, or not at all.
#pragma once
#include <cstdint>

namespace ratimo::ui {

enum class Display { None, Bar, Compact };

// The display that should exist after a change of the flags, the connected state or the
// mode, given the one that exists now. Showing one kind replaces the other.
Display WantedDisplay(std::uint32_t displayFlags, std::int32_t mode, bool connected, Display current);

// The flags after the user closed or opened a display and asked for it to be remembered:
// display on while one is shown, compact when the compact window is the one; a closed
// display keeps its kind.
std::uint32_t RememberDisplay(std::uint32_t displayFlags, Display shown);

}  // namespace ratimo::ui
