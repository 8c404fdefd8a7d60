// ratimo-reg: reads and writes the registry from a shell, in the manner of reg.exe.
//   ratimo-reg query  KEY [/v NAME | /ve] [/s]
//   ratimo-reg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/s SEPARATOR] [/f]
//   ratimo-reg delete KEY [/v NAME | /ve | /va] [/f]
//   ratimo-reg export KEY
// Exit status 0 on success, 1 on any error (message on stderr).
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/tool/reg_text.h"

namespace ratimo {
namespace {

// German usage text, written after every usage error and for /?, -h and --help.
constexpr const char* kUsage =
    "Aufruf:\n"
    "  ratimo-reg query  SCHLÜSSEL [/v NAME | /ve] [/s]\n"
    "  ratimo-reg add    SCHLÜSSEL [/v NAME | /ve] [/t TYP] [/d DATEN] [/s TRENNER] [/f]\n"
    "  ratimo-reg delete SCHLÜSSEL [/v NAME | /ve | /va] [/f]\n"
    "  ratimo-reg export SCHLÜSSEL\n"
    "SCHLÜSSEL beginnt mit HKLM\\, HKCU\\ oder HKCR\\ (auch HKEY_LOCAL_MACHINE\\ usw.).\n"
    "TYP: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY.\n"
    "Lange Formen: --value, --default, --all-values, --type, --data, --separator, --recursive, --force.\n";

// Parsed options keyed by their slash form whichever spelling was typed, so /v and --value are one
// option.
struct Options {
  std::map<std::string, std::string> given;  // slash form -> argument ("" for switches)
  bool Has(const std::string& option) const { return given.count(option) > 0; }
  std::string Get(const std::string& option, std::string fallback = {}) const {
    auto it = given.find(option);
    return it == given.end() ? fallback : it->second;
  }
};

struct OptionSpelling {
  std::string_view slash;
  std::string_view dashes;
  bool takesArgument;
};

// Which options each command knows; /s means "recursive" for query and "separator" for add.
std::vector<OptionSpelling> OptionsOf(std::string_view command) {
  if (command == "query") return {{"/v", "--value", true}, {"/ve", "--default", false}, {"/s", "--recursive", false}};
  if (command == "add") {
    return {{"/v", "--value", true},     {"/ve", "--default", false},  {"/t", "--type", true},
            {"/d", "--data", true},      {"/s", "--separator", true}, {"/f", "--force", false}};
  }
  if (command == "delete") {
    return {{"/v", "--value", true}, {"/ve", "--default", false}, {"/va", "--all-values", false}, {"/f", "--force", false}};
  }
  return {};
}

int Fail(const std::string& message) {
  std::cerr << "Fehler: " << message << "\n";
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "Fehler: " << message << "\n" << kUsage;
  return 1;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Matches each word, lowercased, against the command's slash and dash spellings. An option that
// takes an argument consumes the next word whatever it is, so "/v /f" names the value /f.
// Repeating an option in either spelling fails, and at most one of /v, /ve and /va may be given.
bool ParseOptions(std::string_view command, const std::vector<std::string>& args, Options& options,
                  std::string& error) {
  const auto spellings = OptionsOf(command);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = Lower(args[i]);
    const OptionSpelling* match = nullptr;
    for (const auto& spelling : spellings) {
      if (word == spelling.slash || word == spelling.dashes) match = &spelling;
    }
    if (!match) {
      error = "Unbekannte Option \u201E" + args[i] + "\u201C.";
      return false;
    }
    std::string argument;
    if (match->takesArgument) {
      if (i + 1 >= args.size()) {
        error = "Zu \u201E" + args[i] + "\u201C fehlt die Angabe.";
        return false;
      }
      argument = args[++i];
    }
    if (!options.given.emplace(match->slash, argument).second) {
      error = "Die Option \u201E" + args[i] + "\u201C ist doppelt angegeben.";
      return false;
    }
  }
  int valueChoices = options.Has("/v") + options.Has("/ve") + options.Has("/va");
  if (valueChoices > 1) {
    error = "/v, /ve und /va schließen einander aus.";
    return false;
  }
  return true;
}

// The value an option set names: /v NAME, /ve (the default value), or none.
std::optional<std::string> ValueName(const Options& options) {
  if (options.Has("/ve")) return std::string();
  if (options.Has("/v")) return options.Get("/v");
  return std::nullopt;
}

std::string ShownName(const std::string& name) { return name.empty() ? "(Standard)" : name; }

// Asks on a terminal; without one the caller must have been given /f.
bool Confirm(const std::string& question) {
  if (!isatty(STDIN_FILENO)) return false;
  std::cerr << question << " (Ja/Nein)? ";
  std::string answer;
  std::getline(std::cin, answer);
  return !answer.empty() && (answer[0] == 'j' || answer[0] == 'J' || answer[0] == 'y' || answer[0] == 'Y');
}

int Declined() { return Fail("Abgebrochen (mit /f ohne Rückfrage ausführen)."); }

void ShowValue(const std::string& name, const RegValue& value) {
  std::cout << "    " << ShownName(name) << "    " << TypeName(value.type) << "    " << ShowData(value) << "\n";
}

// The values of one key, then its subkeys: listed, or (recursive) shown the same way.
RegStatus ListKey(Registry& registry, RegRoot root, const std::string& key, bool recursive) {
  std::cout << FullKeyName(root, key) << "\n";
  RegStatus status;
  std::string name;
  RegValue value;
  for (std::uint32_t i = 0; (status = registry.EnumValue(root, key, i, name, value)) == REG_OK; ++i) {
    ShowValue(name, value);
  }
  if (status != REG_NOT_FOUND) return status;
  std::cout << "\n";
  for (std::uint32_t i = 0; (status = registry.EnumKey(root, key, i, name)) == REG_OK; ++i) {
    // Under the root the subkey path is the bare name; otherwise it is joined with a backslash.
    std::string subkey = key.empty() ? name : key + "\\" + name;
    if (!recursive) {
      std::cout << FullKeyName(root, subkey) << "\n";
    } else if ((status = ListKey(registry, root, subkey, true)) != REG_OK) {
      return status;
    }
  }
  // REG_NOT_FOUND here only means the subkeys ran out.
  return status == REG_NOT_FOUND ? REG_OK : status;
}

// Writes one bracketed section per key, each preceded by a blank line, with the key's values and
// then its subkeys depth first.
RegStatus ExportKey(Registry& registry, RegRoot root, const std::string& key) {
  std::cout << "\n[" << FullKeyName(root, key) << "]\n";
  RegStatus status;
  std::string name;
  RegValue value;
  for (std::uint32_t i = 0; (status = registry.EnumValue(root, key, i, name, value)) == REG_OK; ++i) {
    std::cout << ExportLine(name, value) << "\n";
  }
  if (status != REG_NOT_FOUND) return status;
  for (std::uint32_t i = 0; (status = registry.EnumKey(root, key, i, name)) == REG_OK; ++i) {
    if ((status = ExportKey(registry, root, key.empty() ? name : key + "\\" + name)) != REG_OK) return status;
  }
  return status == REG_NOT_FOUND ? REG_OK : status;
}

int Query(Registry& registry, const KeyArgument& target, const Options& options) {
  // Checked first so a missing key is reported as such rather than as a missing value; KeyExists
  // leaves its message in LastErrorText.
  if (!registry.KeyExists(target.root, target.key)) return Fail(registry.LastErrorText());
  if (auto name = ValueName(options)) {
    RegValue value;
    if (registry.QueryValue(target.root, target.key, *name, value) != REG_OK) return Fail(registry.LastErrorText());
    std::cout << FullKeyName(target.root, target.key) << "\n";
    ShowValue(*name, value);
    return 0;
  }
  if (ListKey(registry, target.root, target.key, options.Has("/s")) != REG_OK) return Fail(registry.LastErrorText());
  return 0;
}

int Add(Registry& registry, const KeyArgument& target, const Options& options) {
  auto name = ValueName(options);
  if (!name) {
    // Without a value name only the key is created, so a type or data would be ignored and is
    // refused.
    if (options.Has("/t") || options.Has("/d")) return UsageError("/t und /d verlangen /v NAME oder /ve.");
    if (registry.CreateKey(target.root, target.key) != REG_OK) return Fail(registry.LastErrorText());
    return 0;
  }
  auto type = ParseTypeName(options.Get("/t", "REG_SZ"));
  if (!type) return UsageError("Unbekannter Typ \u201E" + options.Get("/t") + "\u201C.");
  // The type defaults to REG_SZ, the data to empty and the MULTI_SZ separator to the two
  // characters backslash and zero.
  auto value = ParseData(*type, options.Get("/d"), options.Get("/s", "\\0"));
  if (!value) {
    return Fail("Die Daten \u201E" + options.Get("/d") + "\u201C passen nicht zum Typ " +
                std::string(TypeName(*type)) + ".");
  }
  // Asks only when no /f is given and the value can already be read; a declined or impossible
  // prompt stops before anything is written.
  if (!options.Has("/f") && registry.GetValue(target.root, target.key, *name) &&
      !Confirm("Der Wert \u201E" + ShownName(*name) + "\u201C existiert bereits. Überschreiben")) {
    return Declined();
  }
  if (registry.SetValue(target.root, target.key, *name, *value) != REG_OK) return Fail(registry.LastErrorText());
  return 0;
}

int Delete(Registry& registry, const KeyArgument& target, const Options& options) {
  const std::string where = FullKeyName(target.root, target.key);
  const bool force = options.Has("/f");
  if (auto name = ValueName(options)) {
    if (!force && !Confirm("Den Wert \u201E" + ShownName(*name) + "\u201C unter " + where + " löschen")) {
      return Declined();
    }
    if (registry.DeleteValue(target.root, target.key, *name) != REG_OK) return Fail(registry.LastErrorText());
    return 0;
  }
  if (options.Has("/va")) {
    if (!force && !Confirm("Alle Werte unter " + where + " löschen")) return Declined();
    // All values go in one transaction, so a failure midway rolls back the values already deleted.
    RegStatus status = registry.Transact(target.root, [&](RegWriter& writer) {
      std::string name;
      RegValue value;
      RegStatus found;
      // Always index 0: each deletion removes the value just read, and the loop ends when none is
      // left.
      while ((found = registry.EnumValue(target.root, target.key, 0, name, value)) == REG_OK) {
        if (RegStatus removed = writer.DeleteValue(target.root, target.key, name); removed != REG_OK) return removed;
      }
      // REG_NOT_FOUND also comes from a missing key, so KeyExists tells an emptied key (REG_OK)
      // from an absent one. An absent key's status rolls the transaction back, and KeyExists has
      // already set its message.
      return found == REG_NOT_FOUND && registry.KeyExists(target.root, target.key) ? REG_OK : found;
    });
    return status == REG_OK ? 0 : Fail(registry.LastErrorText());
  }
  // Without /v, /ve or /va the key itself goes, with its subkeys; the registry refuses the root
  // key.
  if (!force && !Confirm("Den Schlüssel " + where + " mit allen Unterschlüsseln endgültig löschen")) {
    return Declined();
  }
  if (registry.DeleteKey(target.root, target.key) != REG_OK) return Fail(registry.LastErrorText());
  return 0;
}

int Export(Registry& registry, const KeyArgument& target) {
  if (!registry.KeyExists(target.root, target.key)) return Fail(registry.LastErrorText());
  // Header line, then the sections from ExportKey.
  std::cout << "Ratimo Registry Export 1\n";
  if (ExportKey(registry, target.root, target.key) != REG_OK) return Fail(registry.LastErrorText());
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("Es fehlt der Befehl.");
  // Commands are case-insensitive; the key is always the second word and the options follow it.
  const std::string command = Lower(args[0]);
  if (command == "/?" || command == "-h" || command == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (command != "query" && command != "add" && command != "delete" && command != "export") {
    return UsageError("Unbekannter Befehl \u201E" + args[0] + "\u201C.");
  }
  if (args.size() < 2) return UsageError("Es fehlt der Schlüssel.");
  auto target = ParseKeyArgument(args[1]);
  if (!target) {
    return UsageError("Ungültiger Schlüssel \u201E" + args[1] + "\u201C: er beginnt mit HKLM\\, HKCU\\ oder HKCR\\.");
  }
  Options options;
  std::string error;
  // Options are checked before the registry is opened, so usage errors touch no file.
  if (!ParseOptions(command, {args.begin() + 2, args.end()}, options, error)) return UsageError(error);

  auto registry = Registry::OpenDefault();
  if (command == "query") return Query(*registry, *target, options);
  if (command == "add") return Add(*registry, *target, options);
  if (command == "delete") return Delete(*registry, *target, options);
  return Export(*registry, *target);
}

}  // namespace
}  // namespace ratimo

int main(int argc, char** argv) { return ratimo::Main(argc, argv); }
