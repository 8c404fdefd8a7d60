// Starting ratmon for the user who started setup, on that user's desktop: setup itself runs as
// root (through sudo or pkexec), and the display must not be root's.
#pragma once
#include <filesystem>

namespace ratimo::setup {

// Nothing happens without a display or when no other user than root started setup; the XDG
// autostart entry starts ratmon at the next login then.
void StartForDesktopUser(const std::filesystem::path& program);

}  // namespace ratimo::setup
