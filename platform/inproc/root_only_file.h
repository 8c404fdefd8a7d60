// Whether only root can change a file: the service runs as root and loads code and settings
// from such files, so anyone else who could replace one would act as root.
#pragma once
#include <filesystem>
#include <string>

namespace ratimo {

// The file (symbolic links resolved) and its folder are owned by root and neither group- nor
// world-writable. Otherwise false, and `why` names what is wrong, in German for the user.
bool WritableByRootAlone(const std::filesystem::path& file, std::string& why);

}  // namespace ratimo
