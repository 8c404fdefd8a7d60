#include "check/app/command_line.h"

#include <string_view>

namespace ratimo::check {

ProgramArguments ParseProgramArguments(int argc, char** argv) {
  ProgramArguments parsed;
  std::string switches;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--batch") {
      parsed.batch = true;
    } else if (arg == "--json") {
      parsed.options.json = true;
    } else if (arg == "--help") {
      parsed.help = true;
    } else if (arg == "--adapter") {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        parsed.error = "Nach --adapter fehlt der Name der Schnittstelle.";
        return parsed;
      }
      parsed.options.adapter = argv[++i];
    } else if (arg == "--answers") {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        parsed.error = "Nach --answers fehlt der Name der Antwortdatei.";
        return parsed;
      }
      parsed.options.answersFile = argv[++i];
    } else if (arg.starts_with("--")) {
      parsed.error = "Unbekannte Option " + std::string(arg) + ".";
      return parsed;
    } else {
      switches += std::string(arg) + " ";
    }
  }
  if ((parsed.options.json || !parsed.options.adapter.empty() || !parsed.options.answersFile.empty()) &&
      !parsed.batch)
    parsed.error = "--adapter, --answers und --json gelten nur mit --batch.";
  parsed.options.start = ParseStartOptions(switches);
  return parsed;
}

}  // namespace ratimo::check
