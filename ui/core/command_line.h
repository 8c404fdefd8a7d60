// ratmon's switches: "/o1", "/o0" and "/options" (or their "-" forms) anywhere in the command
// line, case-insensitive, plus --console and --help.
#pragma once
#include <string>
#include <vector>

namespace ratimo::ui {

enum class Optimisation { None, Apply, Restore };

struct CommandLine {
  Optimisation optimisation = Optimisation::None;
  bool openOptions = false;
  bool console = false;
  bool help = false;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace ratimo::ui
