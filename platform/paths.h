// Where machine-wide and per-user files live. With RATIMO_ROOT set, everything is below it
// (tests, the main job); otherwise the installed places apply.
#pragma once
#include <filesystem>

namespace ratimo {

// $RATIMO_ROOT, or "/" when unset.
std::filesystem::path SystemRoot();
// Machine-wide state: <root>/var/lib/ratimo (registry, data folder "Orvel Ratimo").
std::filesystem::path MachineStateDir();
// Run-time files: <root>/run/ratimo.
std::filesystem::path RuntimeDir();
// Per-user configuration: $XDG_CONFIG_HOME/ratimo, else ~/.config/ratimo; with RATIMO_ROOT
// set, <root>/home/<user>/.config/ratimo.
std::filesystem::path UserConfigDir();
// The user's own files (the wizard's test log): $XDG_DATA_HOME/ratimo, else
// ~/.local/share/ratimo; with RATIMO_ROOT set, below <root>/home/<user> as above.
std::filesystem::path UserDataDir();
// What may be fetched again (the wizard's downloads): $XDG_CACHE_HOME/ratimo, else ~/.cache/ratimo.
std::filesystem::path UserCacheDir();

}  // namespace ratimo
