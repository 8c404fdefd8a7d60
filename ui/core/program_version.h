// The installed suite's name and version as setup records them in the machine's main key,
// and the lines the Info page shows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

namespace ratimo::ui {

struct ProgramVersion {
  std::string versionString;  // "VersionString", added to the title
  std::uint32_t major = 0, minor = 0, build = 0;
};

// Each number a DWORD or a 4-byte binary value; 0 when absent.
ProgramVersion LoadProgramVersion(Registry& registry);
// "Orvel Ratimo" and the version string.
std::string ProgramNameLine(const ProgramVersion& version);
// "Version %d.%02d", or "Version %d.%d" with minor / 10 when minor is a multiple of 10.
std::string VersionLine(const ProgramVersion& version);

}  // namespace ratimo::ui
