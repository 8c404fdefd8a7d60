/*
 * Turns the argument list into CommandLine switches.
 */
#include "ui/core/command_line.h"

#include <algorithm>
#include <cctype>

namespace ratimo::ui {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  std::string whole;
  // The arguments are joined with leading spaces and lowercased, so a switch is found as a
  // substring anywhere, e.g. "/O1" or "x-o1y".
  for (const auto& argument : arguments) whole += " " + argument;
  std::transform(whole.begin(), whole.end(), whole.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&](const char* a, const char* b) {
    return whole.find(a) != std::string::npos || whole.find(b) != std::string::npos;
  };
  CommandLine line;
  // When both appear, /o1 wins over /o0.
  if (has("/o1", "-o1")) line.optimisation = Optimisation::Apply;
  else if (has("/o0", "-o0")) line.optimisation = Optimisation::Restore;
  line.openOptions = has("/options", "-options");
  // --console and --help must be whole arguments, and they match case-sensitively.
  line.console = std::find(arguments.begin(), arguments.end(), "--console") != arguments.end();
  line.help = std::find(arguments.begin(), arguments.end(), "--help") != arguments.end();
  return line;
}

}  // namespace ratimo::ui
