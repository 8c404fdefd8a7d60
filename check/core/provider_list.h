// The Internet providers the update description offers for the provider login (step 4): each
// one's test account, how it logs in and what the user's own access data must look like, the
// choices the page offers for it, and the checks of the user's own data before they are used.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/update_description.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {

namespace provider_flags {
inline constexpr unsigned kPap = 0x01;
inline constexpr unsigned kChap = 0x02;
inline constexpr unsigned kSpecialClient = 0x10;  // its own access software: no further test
inline constexpr unsigned kNoTestAccount = 0x20;
inline constexpr unsigned kNoPassword = 0x40;
inline constexpr unsigned kNoOwnData = 0x80;
inline constexpr unsigned kAddAffixes = 0x100;   // prefix and suffix are added to the name
}  // namespace provider_flags

struct Provider {
  std::string name;
  long index = 0;                    // 1..32: its bit in the provider mask
  probe::session::Account testAccount;
  bool ack = false;                  // ask the provider for an address and DNS servers
  unsigned flags = 0;
  std::string prefix, suffix;        // required start and end of the user name
  std::string hint;                  // rich text shown with the user's own data

  bool Has(unsigned flag) const { return (flags & flag) != 0; }
  bool OwnDataForced() const { return Has(provider_flags::kNoTestAccount) && !Has(provider_flags::kNoOwnData); }
};

// What the page lets the user choose for a provider.
struct ProviderChoices {
  bool testAccount = true;  // "Testkennung"
  bool ownData = true;      // "Eigene Kennung"
  bool enterData = false;   // "Zugangsdaten eingeben"
};
ProviderChoices ChoicesFor(const Provider& provider);

// Every provider of [ISPs] that `mask` lets through (none: all); an index outside 1..32 names
// no bit of the mask, so such a provider passes no mask.
std::vector<Provider> ReadProviders(const UpdateDescription& description, std::optional<std::uint32_t> mask);

// The list's entry chosen at start: the driver profile's provider where it is listed, else 0.
std::size_t PreselectedProvider(const std::vector<Provider>& providers, int driverProfile);

// The user name as the data dialog shows it: without the prefix and suffix the program adds
// itself, or, when none was entered yet, prefix, one blank and suffix to fill in.
std::string ShownUserName(const Provider& provider, const std::string& user);

// The user's own data as entered in the dialog, checked in the dialog's order; the account to
// log in with, or the message that keeps the dialog open.
struct UserDataCheck {
  std::optional<probe::session::Account> account;
  std::string message;
};
UserDataCheck CheckUserData(const Provider& provider, const std::string& user, const std::string& password);

// The longest user name and password the probe takes.
std::size_t MaxAccountText();

}  // namespace ratimo::check
