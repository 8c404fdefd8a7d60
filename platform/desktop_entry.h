// ratmon as the desktop knows it: its entry in the applications menu and its XDG autostart
// entry, which starts it at every user's login (what the Windows Run value did). Setup writes
// both; the options page switches the autostart entry.
#pragma once
#include <filesystem>
#include <string>

namespace ratimo {

// <root>/usr/share/applications/orvel-ratmon.desktop
std::filesystem::path RatmonMenuEntry(const std::filesystem::path& root);
// <root>/etc/xdg/autostart/orvel-ratmon.desktop
std::filesystem::path RatmonAutostartEntry(const std::filesystem::path& root);

// The entry's text for the program at `executable`; `autostart` adds what a login start needs.
std::string RatmonDesktopEntry(const std::filesystem::path& executable, bool autostart);

}  // namespace ratimo
