/*
 * Reads the installed suite's version string and numbers from the machine's main key, then formats
 * the title line and the version line for the Info page.
 */
#include "ui/core/program_version.h"

#include <cstdio>

#include "common/registry_keys.h"

namespace ratimo::ui {
namespace {

std::uint32_t Number(Registry& registry, const char* name) {
  const auto value = registry.GetValue(RegRoot::HKLM, keys::kMain, name);
  if (!value) return 0;
  // A 4-byte binary value is read with its first byte as the least significant, so bytes 05 00 00
  // 00 give 5. A binary value of any other length goes to AsDword, and anything unreadable gives
  // 0.
  if (value->type == RegType::BINARY && value->data.size() == 4)
    return std::uint32_t{value->data[0]} | std::uint32_t{value->data[1]} << 8 | std::uint32_t{value->data[2]} << 16 |
           std::uint32_t{value->data[3]} << 24;
  return value->AsDword().value_or(0);
}

}  // namespace

ProgramVersion LoadProgramVersion(Registry& registry) {
  ProgramVersion version;
  if (const auto text = registry.GetValue(RegRoot::HKLM, keys::kMain, "VersionString"))
    version.versionString = text->AsString().value_or("");
  version.major = Number(registry, "MajorVersion");
  version.minor = Number(registry, "MinorVersion");
  version.build = Number(registry, "Build");
  return version;
}

// The version string is added directly after the name, with no separator inserted here.
std::string ProgramNameLine(const ProgramVersion& version) { return "Orvel Ratimo" + version.versionString; }

std::string VersionLine(const ProgramVersion& version) {
  char line[48];
  // A minor of 25 gives "Version 1.25". A minor of 20 gives "Version 1.2", and a minor of 0 gives
  // "Version 1.0".
  if (version.minor % 10 != 0) std::snprintf(line, sizeof line, "Version %u.%02u", version.major, version.minor);
  else std::snprintf(line, sizeof line, "Version %u.%u", version.major, version.minor / 10);
  return line;
}

}  // namespace ratimo::ui
