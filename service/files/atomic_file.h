// Files the service installs or writes for the system: replaced whole, never half-written.
#pragma once
#include <filesystem>
#include <string_view>

namespace ratimo {

// Writes `text` to a fresh file beside `path` (mode 0644, flushed) and renames it over `path`,
// creating missing folders. False when any step failed; `path` then keeps its old content.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace ratimo
