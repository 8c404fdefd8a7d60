/*
 * Parses the joined command line into Switches in two passes, first the numbers of a leading "/p",
 * then a scan for every mode letter; ConflictText rejects an uninstall combined with a completion.
 */
#include "setup/core/switches.h"

#include <cctype>
#include <cstdio>

#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return line;
}

}  // namespace

Switches ParseSwitches(const std::vector<std::string>& args) {
  Switches result;
  const std::string line = JoinArguments(args);
  if (line == "--help") {
    result.help = true;
    return result;
  }
  // The numbers only count at the very beginning of the line, as the package passes them.
  if (line.size() > 2 && (line[0] == '/' || line[0] == '-') && std::tolower(static_cast<unsigned char>(line[1])) == 'p')
    std::sscanf(line.c_str() + 2, "%d,%d", &result.requiredBuild, &result.packageBuild);
  // Any '/' or '-' anywhere in the line that is followed by a letter sets that letter's switch, so
  // "/P /Q" sets prepare and quiet; other letters are ignored.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != '/' && line[i] != '-') continue;
    switch (std::tolower(static_cast<unsigned char>(line[i + 1]))) {
      case 'p': result.prepare = true; break;
      case 's': result.complete = true; break;
      case 'n': result.update = true; break;
      case 'u': result.uninstall = true; break;
      case 'q': result.quiet = true; break;
      default: break;
    }
  }
  return result;
}

std::string ConflictText(const Switches& switches) {
  if (switches.uninstall && (switches.complete || switches.update)) return Text(kTextUninstallWithCompletion);
  return {};
}

}  // namespace ratimo::setup
