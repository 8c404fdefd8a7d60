/*
 * Decides which bus members need authorisation and renders polkit's .policy file. ChangeAction
 * maps a member name to an action id through kGuarded; any member not listed there is treated as
 * unguarded and gets an empty view, whether it reads or acts. ActionPolicyText writes one action
 * element per kActions entry, and every action gets the same defaults. An id named in kGuarded
 * must also have a kActions entry, or the policy file does not declare it.
 */
#include "service/host/change_actions.h"

#include <utility>

#include "common/line_config_bus.h"

namespace ratimo {
namespace {

// Connect and CheckDSL change nothing on the machine; they stay open like the readers.
constexpr std::pair<std::string_view, const char*> kGuarded[] = {
    {"SetMode", kChangeSettingsAction},         {"put_LogEnabled", kChangeSettingsAction},
    {"put_Product", kChangeSettingsAction},     {"put_SDSL", kChangeSettingsAction},
    {"put_Router", kChangeSettingsAction},      {"put_LAN", kChangeSettingsAction},
    {"put_TapiMonitor", kChangeSettingsAction}, {"ClearLog", kClearLogAction},
    {"put_DslOptimized", kOptimizeAction},      {line_config_bus::kStore, kStoreLineConfigAction},
};

// English for polkit's defaults, German for the users of this program.
struct ActionText {
  // The action id that kGuarded refers to; it becomes the id attribute of the action element.
  const char* id;
  const char* description;
  const char* germanDescription;
  const char* message;
  const char* germanMessage;
};

// Actions appear in the policy file in this order.
constexpr ActionText kActions[] = {
    {kChangeSettingsAction, "Change the settings of the DSL measurement", "Einstellungen der DSL-Messung ändern",
     "Authentication is required to change the settings of the DSL measurement.",
     "Zum Ändern der Einstellungen der DSL-Messung ist eine Legitimierung erforderlich."},
    {kClearLogAction, "Clear the volume log", "Das Volumenprotokoll löschen",
     "Authentication is required to clear the volume log.",
     "Zum Löschen des Volumenprotokolls ist eine Legitimierung erforderlich."},
    {kOptimizeAction, "Optimise the machine's TCP/IP settings for DSL",
     "Die TCP/IP-Einstellungen des Rechners für DSL optimieren",
     "Authentication is required to change the machine's TCP/IP settings.",
     "Zum Ändern der TCP/IP-Einstellungen des Rechners ist eine Legitimierung erforderlich."},
    {kStoreLineConfigAction, "Store the DSL line's configured rates", "Die Anschlusskonfiguration der DSL-Leitung speichern",
     "Authentication is required to store the DSL line's configured rates.",
     "Zum Speichern der Anschlusskonfiguration der DSL-Leitung ist eine Legitimierung erforderlich."},
};

}  // namespace

// Linear search with an exact, case-sensitive comparison, where the first match wins: "put_Router"
// gives the change-settings action, while "put_router" or "get_Router" gives an empty view.
std::string_view ChangeAction(std::string_view member) {
  for (const auto& [name, action] : kGuarded)
    if (name == member) return action;
  return {};
}

std::string ActionPolicyText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
      "<policyconfig>\n"
      "  <vendor>Orvel</vendor>\n";
  // Each action gets the same defaults: any session and inactive sessions need an administrator's
  // password, and the active session is allowed outright.
  for (const auto& action : kActions) {
    text += std::string("  <action id=\"") + action.id + "\">\n"
            "    <description>" + action.description + "</description>\n"
            "    <description xml:lang=\"de\">" + action.germanDescription + "</description>\n"
            "    <message>" + action.message + "</message>\n"
            "    <message xml:lang=\"de\">" + action.germanMessage + "</message>\n"
            "    <defaults>\n"
            "      <allow_any>auth_admin</allow_any>\n"
            "      <allow_inactive>auth_admin</allow_inactive>\n"
            "      <allow_active>yes</allow_active>\n"
            "    </defaults>\n"
            "  </action>\n";
  }
  // The document is closed only after every action has been appended.
  return text + "</policyconfig>\n";
}

}  // namespace ratimo
