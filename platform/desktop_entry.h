// ratmon as the desktop knows it: its entry in the applications menu and its XDG autostart
// entry, which starts it at every user's login (what the Windows Run value did). Setup writes
// both; the options page switches the start for its user with an entry of the same name in the
// user's own autostart folder (which overrides the machine's), and may put a shortcut on the
// desktop. One text, one writer and one reader for all of them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ratimo {

// <root>/usr/share/applications/orvel-ratmon.desktop
std::filesystem::path RatmonMenuEntry(const std::filesystem::path& root);
// <root>/etc/xdg/autostart/orvel-ratmon.desktop
std::filesystem::path RatmonAutostartEntry(const std::filesystem::path& root);
// The user's own autostart entry of the same name ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart; below RATIMO_ROOT like the user's other files).
std::filesystem::path RatmonUserAutostartEntry();

// The entry's text for the program at `executable`; `autostart` adds what a login start needs.
std::string RatmonDesktopEntry(const std::filesystem::path& executable, bool autostart);
// A user's entry that keeps the machine's autostart entry of the same name from starting.
std::string HiddenDesktopEntry();

// Writes `text` (creating the folder; written then renamed, mode 0755 so file managers start a
// desktop shortcut). Returns 0 or the errno of the failing step.
int WriteDesktopEntry(const std::filesystem::path& file, const std::string& text);
// The command an entry's "Exec=" starts, unquoted; none when the file holds no usable one or
// is hidden.
std::optional<std::vector<std::string>> DesktopEntryCommand(const std::filesystem::path& file);

}  // namespace ratimo
