/*
 * Turns the update description's [ISPs] section into Provider records filtered by a bit mask, and
 * decides which login choices and preselected entry the page gets. It also checks the user's own
 * name and password against a provider's prefix, suffix and flags, and builds the account to log
 * in with. The length limit comes from the size of the probe's PAP user field, so any account
 * accepted here fits that field.
 */
#include "check/core/provider_list.h"

#include "lineprobe3.h"

namespace ratimo::check {
namespace {

// Indexed by driver profile; a null entry means that profile preselects the first provider.
constexpr const char* kProfileProviders[] = {nullptr, nullptr, "Orvel Business", "Onvia", nullptr, "Telvana"};
constexpr const char* kNoPasswordShown = "*****";

// rfind starting at position 0 can only match at the very start.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Index 3 with mask 0b100 passes because (4 >> 2) & 1 is 1. Index 0, which is what a missing IDx
// reads as, passes only when there is no mask.
bool Passes(long index, std::optional<std::uint32_t> mask) {
  if (!mask) return true;
  return index >= 1 && index <= 32 && ((*mask >> (index - 1)) & 1u) != 0;
}

}  // namespace

// One byte of the field is kept for the terminating null.
std::size_t MaxAccountText() { return sizeof(PapUserRecord{}.user) - 1; }

// With kNoTestAccount set and kNoOwnData clear, data entry is forced and the test account is not
// offered; otherwise the test account is offered and the own-data choice only depends on
// kNoOwnData.
ProviderChoices ChoicesFor(const Provider& provider) {
  ProviderChoices choices;
  choices.enterData = provider.OwnDataForced();
  choices.ownData = !provider.Has(provider_flags::kNoOwnData);
  choices.testAccount = !provider.OwnDataForced();
  return choices;
}

std::vector<Provider> ReadProviders(const UpdateDescription& description, std::optional<std::uint32_t> mask) {
  std::vector<Provider> providers;
  for (const std::string& name : description.Keys("ISPs")) {
    Provider provider;
    provider.name = name;
    provider.index = description.Integer(name, "IDx", 0);
    if (!Passes(provider.index, mask)) continue;
    provider.testAccount = {description.Value(name, "UserID").value_or(""), description.Value(name, "Password").value_or("")};
    provider.ack = description.Integer(name, "Ack", 0) != 0;
    provider.flags = static_cast<unsigned>(description.Integer(name, "Flags", 0));
    provider.prefix = description.Value(name, "Prefix").value_or("");
    provider.suffix = description.Value(name, "Suffix").value_or("");
    // Hint names the tag of a notes block; an empty or missing Hint leaves the hint empty.
    if (const auto tag = description.Value(name, "Hint"); tag && !tag->empty()) {
      std::string hint = description.NotesBlock(*tag).value_or("");
      // The block ends with its closing line, which is no part of the text.
      if (const std::size_t close = hint.rfind("<\\" + *tag + ">"); close != std::string::npos) hint.erase(close);
      provider.hint = hint;
    }
    providers.push_back(std::move(provider));
  }
  return providers;
}

std::size_t PreselectedProvider(const std::vector<Provider>& providers, int driverProfile) {
  // A profile outside the table selects entry 0.
  if (driverProfile < 0 || driverProfile >= static_cast<int>(std::size(kProfileProviders))) return 0;
  const char* wanted = kProfileProviders[driverProfile];
  // A null name skips the loop, so that profile also gets entry 0.
  for (std::size_t i = 0; wanted && i < providers.size(); ++i)
    if (providers[i].name == wanted) return i;
  return 0;
}

std::string ShownUserName(const Provider& provider, const std::string& user) {
  // The program adds the affixes itself, so they are stripped from display: with prefix "ab" and
  // suffix "@x", the name "abk@x" shows as "k".
  if (provider.Has(provider_flags::kAddAffixes)) {
    std::string shown = user;
    if (!provider.prefix.empty() && StartsWith(shown, provider.prefix)) shown.erase(0, provider.prefix.size());
    if (!provider.suffix.empty() && EndsWith(shown, provider.suffix)) shown.erase(shown.size() - provider.suffix.size());
    return shown;
  }
  // Without kAddAffixes an empty name becomes a template to fill in: prefix "ab" and suffix "@x"
  // give "ab @x".
  return user.empty() ? provider.prefix + " " + provider.suffix : user;
}

UserDataCheck CheckUserData(const Provider& provider, const std::string& user, const std::string& entered) {
  const bool affixes = provider.Has(provider_flags::kAddAffixes);
  // With kNoPassword the five-asterisk text replaces whatever was entered. The empty-password
  // check then always passes, and that text is the password sent.
  const std::string password = provider.Has(provider_flags::kNoPassword) ? kNoPasswordShown : entered;
  if (user.empty()) return {std::nullopt, "Bitte geben Sie einen Benutzernamen ein."};
  // Without kAddAffixes the user must type the affixes; an empty suffix or prefix always matches.
  if (!affixes && !EndsWith(user, provider.suffix))
    return {std::nullopt, "Der Suffix des Benutzernamens (nachgestellte Zeichenfolge) ist falsch, gefordert ist \"" +
                              provider.suffix + "\"."};
  if (!affixes && !StartsWith(user, provider.prefix))
    return {std::nullopt, "Der Prefix des Benutzernamens (vorgestellte Zeichenfolge) ist falsch, gefordert ist \"" +
                              provider.prefix + "\"."};
  // The name needs at least one character beyond the affixes: prefix "ab" with suffix "@x" needs
  // five or more.
  if (!affixes && user.size() <= provider.prefix.size() + provider.suffix.size())
    return {std::nullopt, "Der Benutzername ist zu kurz."};
  if (password.empty()) return {std::nullopt, "Bitte geben Sie ein Kennwort ein."};
  // The length limit applies to the name as it is sent, with the affixes included.
  const std::string composed = affixes ? provider.prefix + user + provider.suffix : user;
  // The probe takes no longer name: cut short, it would log in as someone else.
  if (composed.size() > MaxAccountText())
    return {std::nullopt, "Der Benutzername ist zu lang, erlaubt sind höchstens " + std::to_string(MaxAccountText()) +
                              " Zeichen."};
  if (password.size() > MaxAccountText())
    return {std::nullopt,
            "Das Kennwort ist zu lang, erlaubt sind höchstens " + std::to_string(MaxAccountText()) + " Zeichen."};
  return {probe::session::Account{composed, password}, {}};
}

}  // namespace ratimo::check
