/*
 * Parses orvelcheck's arguments in one pass. --batch, --json and --help set flags, and the value
 * options in kValueOptions take the next argument. Any other word starting with "--" is an error,
 * and every other word is gathered as the wizard's switches for ParseStartOptions. After the loop,
 * value options or --json without --batch set an error.
 */
#include "check/app/command_line.h"

#include <string_view>

namespace ratimo::check {
namespace {

// The options that take a value, where it goes and what it is called when it is missing.
struct ValueOptionRow {
  std::string_view name;
  // A pointer to a member lets one table serve all five value options.
  std::string BatchOptions::*field;
  const char* missing;
};
constexpr ValueOptionRow kValueOptions[] = {
    {"--adapter", &BatchOptions::adapter, "der Name der Schnittstelle"},
    {"--answers", &BatchOptions::answersFile, "der Name der Antwortdatei"},
    {"--provider", &BatchOptions::provider, "der Name des Internet Providers"},
    {"--user", &BatchOptions::user, "der Benutzername"},
    {"--password", &BatchOptions::password, "das Kennwort"},
};

// Returns the field of options that a value option fills, or null for any other word.
std::string* ValueOption(std::string_view arg, BatchOptions& options) {
  for (const auto& row : kValueOptions)
    if (arg == row.name) return &(options.*row.field);
  return nullptr;
}

std::string ValueName(std::string_view arg) {
  for (const auto& row : kValueOptions)
    if (arg == row.name) return row.missing;
  return {};
}

}  // namespace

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
    } else if (std::string* value = ValueOption(arg, parsed.options)) {
      // A missing or empty value ends parsing; "--user" as the last word gives "Nach --user fehlt
      // der Benutzername."
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        parsed.error = "Nach " + std::string(arg) + " fehlt " + ValueName(arg) + ".";
        return parsed;
      }
      *value = argv[++i];
    } else if (arg.starts_with("--")) {
      parsed.error = "Unbekannte Option " + std::string(arg) + ".";
      return parsed;
    } else {
      // Each switch is followed by a space, so "/s" and "-p3" become "/s -p3 ".
      switches += std::string(arg) + " ";
    }
  }
  const BatchOptions& o = parsed.options;
  // Checked after the loop, so --batch may stand anywhere; this error does not return early, and
  // the start switches are still parsed.
  if ((o.json || !o.adapter.empty() || !o.answersFile.empty() || !o.provider.empty() || !o.user.empty() ||
       !o.password.empty()) &&
      !parsed.batch)
    parsed.error = "--adapter, --answers, --provider, --user, --password und --json gelten nur mit --batch.";
  parsed.options.start = ParseStartOptions(switches);
  return parsed;
}

}  // namespace ratimo::check
