// Where the user interface keeps its settings: the user's own registry file (the section
// "Settings" of Software\Kestrona\Orvel Ratimo) and the machine-wide values it reads at start.
#pragma once
#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "ui/core/bar_geometry.h"
#include "ui/core/bar_state.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {

class ProfileStore {
 public:
  explicit ProfileStore(Registry& registry) : registry_(registry) {}

  // The stored record, filled in from the machine-wide values.
  UiProfile LoadProfile();
  bool SaveProfile(const UiProfile& profile);

  BarState LoadBarState(std::uint32_t allowed, const NaturalBar& natural);
  bool SaveBarState(const BarState& state);

  // The compact window's place ("Left" and "Top"), when both are stored.
  std::optional<std::pair<std::int32_t, std::int32_t>> LoadCompactPlace();
  bool SaveCompactPlace(std::int32_t left, std::int32_t top);

  MachineValues LoadMachineValues();

 private:
  std::optional<std::vector<std::uint8_t>> Binary(const char* name);
  Registry& registry_;
};

}  // namespace ratimo::ui
