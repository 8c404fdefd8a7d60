// The settings question of a preparation (product, single or several PCs, router, symmetric
// line) and its rules: satellite access is a single PC and hides the environment; only Orvel
// Business knows a symmetric line; several PCs need one of the two router choices before the
// user can go on.
#pragma once

#include "setup/core/setup_values.h"

namespace ratimo::setup {

struct SettingsForm {
  std::uint32_t product = 0;
  bool several = false;      // "Mehrplatzumgebung"
  int router = -1;           // -1 none chosen, 0 "&Ohne externen Router", 1 "Mit externem &Router"
  bool symmetric = false;
};

struct SettingsView {
  bool environmentShown;
  bool routerEnabled;
  bool symmetricShown;
  bool nextEnabled;
};

SettingsForm FormFor(const ConnectionSettings& settings);
SettingsView ViewOf(const SettingsForm& form);
SettingsForm ChooseProduct(SettingsForm form, std::uint32_t product);
SettingsForm ChooseSeveral(SettingsForm form, bool several);
// The settings the form stands for; only meaningful when the view lets the user go on.
ConnectionSettings SettingsOf(const SettingsForm& form);

}  // namespace ratimo::setup
