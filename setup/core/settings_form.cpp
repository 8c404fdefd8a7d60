/*
 * Keeps the settings question's form consistent: FormFor builds it from stored settings,
 * ChooseProduct and ChooseSeveral apply each user choice and clear what that choice rules out,
 * ViewOf derives what is shown and enabled, and SettingsOf turns the form back into settings.
 */
#include "setup/core/settings_form.h"

namespace ratimo::setup {

constexpr std::uint32_t kBusiness = 1;
constexpr std::uint32_t kSatellite = 2;

SettingsForm FormFor(const ConnectionSettings& settings) {
  // Environment 0 gives a single PC with no router chosen; 1 and 2 give several PCs with router 0
  // or 1.
  SettingsForm form{settings.product, settings.environment != 0,
                    settings.environment == 0 ? -1 : static_cast<int>(settings.environment) - 1, settings.symmetric};
  return ChooseProduct(form, settings.product);
}

SettingsView ViewOf(const SettingsForm& form) {
  const bool environment = form.product != kSatellite;
  return {environment, environment && form.several, form.product == kBusiness, !form.several || form.router >= 0};
}

SettingsForm ChooseProduct(SettingsForm form, std::uint32_t product) {
  form.product = product;
  if (product == kSatellite) form = ChooseSeveral(form, false);
  if (product != kBusiness) form.symmetric = false;
  return form;
}

SettingsForm ChooseSeveral(SettingsForm form, bool several) {
  form.several = several;
  if (!several) form.router = -1;
  return form;
}

ConnectionSettings SettingsOf(const SettingsForm& form) {
  return {form.product, form.several ? static_cast<std::uint32_t>(form.router + 1) : 0, form.symmetric};
}

}  // namespace ratimo::setup
