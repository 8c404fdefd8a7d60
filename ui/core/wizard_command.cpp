/*
 * Finds the program and arguments that start the function test wizard for a product, reading
 * machine-wide registry values and checking that the named file exists. The satellite product uses
 * only its own program under the folder its software records. The other products prefer the
 * wizard's last recorded path and fall back to the wizard beside this program.
 */
#include "ui/core/wizard_command.h"

#include <sstream>

#include "common/network_mode.h"
#include "common/registry_keys.h"

namespace ratimo::ui {
namespace {

constexpr const char* kSatelliteKey = "Software\\Kestrona\\Orvel via Satellit";

std::string Trimmed(std::string text, std::string_view blanks = " ") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string Text(Registry& registry, const char* key, const char* name) {
  const auto value = registry.GetValue(RegRoot::HKLM, key, name);
  // A missing value, or one AsString yields nothing for, reads as empty text.
  return value ? value->AsString().value_or("") : "";
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  // Splits at runs of whitespace with no quoting rules.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::optional<WizardCommand> WizardCommandFor(Registry& registry, std::int32_t product,
                                              const std::filesystem::path& ownFolder) {
  if (product == Orvel_Satellite) {
    // The inner trim removes spaces and the outer one also slashes, so " /opt/x/ " becomes
    // "opt/x", which is then anchored at the root.
    const std::string folder = Trimmed(Trimmed(Text(registry, kSatelliteKey, "AppPath")), "/ ");
    if (folder.empty()) return std::nullopt;
    const auto program = std::filesystem::path("/" + folder) / kSatelliteProgram;
    if (!IsFile(program)) return std::nullopt;
    return WizardCommand{program.string(), {}};
  }
  const std::string last = Trimmed(Text(registry, keys::kCheck, "LastPath"));
  if (!last.empty() && IsFile(last)) {
    if (product == Orvel_Business) return WizardCommand{last, {"/p2"}};
    std::string arguments = Text(registry, keys::kCheck, "CmdLine");
    // Only the first "/p2" is erased: "/p2 /q" leaves " /q", which Words turns into the single
    // argument "/q".
    if (const auto p2 = arguments.find("/p2"); p2 != std::string::npos) arguments.erase(p2, 3);
    return WizardCommand{last, Words(arguments)};
  }
  const auto beside = ownFolder / kWizardProgram;
  if (IsFile(beside)) return WizardCommand{beside.string(), {}};
  return std::nullopt;
}

std::optional<WizardCommand> UpdateCommand(const std::filesystem::path& ownFolder) {
  const auto beside = ownFolder / kWizardProgram;
  if (!IsFile(beside)) return std::nullopt;
  return WizardCommand{beside.string(), {"/u"}};
}

std::string WizardMissingText(std::int32_t product) {
  return std::string("Der Orvel Installations- und Funktionstest ist nicht verfügbar.\n") +
         (product == Orvel_Satellite ? "Bitte installieren Sie die Orvel via Satellit Zugangssoftware erneut."
                                     : "Bitte installieren Sie den Orvel Ratimo erneut.");
}

}  // namespace ratimo::ui
