// Who may change what: the members of IRatimo that change the machine's state and the store of
// the line's configured rates, each guarded by a polkit action of ours, and the action file
// registration installs for polkit.
#pragma once
#include <string>
#include <string_view>

namespace ratimo {

inline constexpr const char* kChangeSettingsAction = "de.orvel.ratimo.change-settings";
inline constexpr const char* kClearLogAction = "de.orvel.ratimo.clear-log";
inline constexpr const char* kOptimizeAction = "de.orvel.ratimo.optimize";
inline constexpr const char* kStoreLineConfigAction = "de.orvel.ratimo.store-line-config";

// The action that guards `member`; empty for a member that only reads.
std::string_view ChangeAction(std::string_view member);

// The .policy file: each action allowed for the active local session without a password, with
// an administrator's password otherwise.
std::string ActionPolicyText();

}  // namespace ratimo
