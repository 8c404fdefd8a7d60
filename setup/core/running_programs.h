// Closing the suite's programs that still run (the user interface and the wizard of any user)
// before their files are replaced or removed: asked to end, and ended after 5 s.
#pragma once
#include <filesystem>
#include <vector>

namespace ratimo::setup {

void CloseRunningPrograms(const std::vector<std::filesystem::path>& programs);

}  // namespace ratimo::setup
