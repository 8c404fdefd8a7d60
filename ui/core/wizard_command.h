// How the function test wizard is started: its program and argument vector, worked out from
// the registry each time it is needed (never a command line for a shell), and the texts for a
// wizard that is not there.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace ratimo::ui {

struct WizardCommand {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const WizardCommand&) const = default;
};

// The wizard installed beside this program.
inline constexpr const char* kWizardProgram = "orvelcheck";
// The satellite product's own check program, in the folder its software names.
inline constexpr const char* kSatelliteProgram = "skyprobe";

// None: the wizard is not available. `ownFolder` is the folder of this program.
// Orvel and Orvel Business: the program the wizard's last run recorded ("LastPath") with "/p2"
// for the business line, else its recorded arguments ("CmdLine") without the first "/p2";
// failing that, the wizard beside this program without arguments. Orvel via Satellit: the
// satellite check program in the folder "AppPath" names.
std::optional<WizardCommand> WizardCommandFor(Registry& registry, std::int32_t product,
                                              const std::filesystem::path& ownFolder);
// The wizard beside this program with "/u" (an update found by the update check).
std::optional<WizardCommand> UpdateCommand(const std::filesystem::path& ownFolder);
// "Der Orvel Installations- und Funktionstest ist nicht verfügbar. ..." for the product.
std::string WizardMissingText(std::int32_t product);

}  // namespace ratimo::ui
