// The providers of the update description: which the mask lets through, the choices the page
// offers for each, the user name the data dialog shows, and its checks of the user's own data.
#include <gtest/gtest.h>

#include "tests/check/described.h"

#include <cstdio>

#include "check/core/provider_list.h"
#include "check/core/rich_text.h"

namespace ratimo::check {
namespace {

using test::Described;

// Four providers: Onvia with a test account, acknowledgement, flags 3 and a hint taken from its
// <OnviaHilfe> block; Orvel Business at index 2; Weit at index 33, past a mask's 32 bits; Null
// with no IDx line at all.
const std::string kProviders =
    "[ISPs]\nOnvia=1\nOrvel Business=1\nWeit=1\nNull=1\n"
    "[Onvia]\nIDx=1\nUserID=test@onvia\nPassword=geheim\nAck=1\nFlags=3\nHint=OnviaHilfe\n"
    "[Orvel Business]\nIDx=2\nFlags=33\n"
    "[Weit]\nIDx=33\nFlags=1\n"
    "[Null]\nFlags=1\n"
    "<OnviaHilfe>\n{\\rtf1 Ihre Kennung steht im Vertrag.}\n<\\OnviaHilfe>\n";

// Reduces providers to their names in list order, so a case compares the whole filtered list at
// once.
std::vector<std::string> Names(const std::vector<Provider>& providers) {
  std::vector<std::string> names;
  for (const auto& p : providers) names.push_back(p.name);
  return names;
}

TEST(ProviderList, TheMaskPassesOnlyIndexesOneToThirtyTwo) {
  const UpdateDescription description = Described(kProviders);
  // Without a mask every listed provider comes through, Null included; with one, only a provider
  // whose index has its bit set: index 1 needs 0x1 and index 2 needs 0x2, while Weit and Null stay
  // out even under 0xFFFFFFFF.
  const struct {
    std::optional<std::uint32_t> mask;
    std::vector<std::string> names;
  } cases[] = {
      {std::nullopt, {"Onvia", "Orvel Business", "Weit", "Null"}},
      {0xFFFFFFFFu, {"Onvia", "Orvel Business"}},
      // Index 33 would shift past the mask's 32 bits and land on bit 0.
      {0x1u, {"Onvia"}},
      {0x2u, {"Orvel Business"}},
      {0x0u, {}},
  };
  // A failing case without a mask prints 99, supplied by value_or.
  for (const auto& c : cases) EXPECT_EQ(Names(ReadProviders(description, c.mask)), c.names) << c.mask.value_or(99);

  // The unmasked list keeps the description's order, so all[0] is Onvia and all[1] Orvel Business;
  // the hint keeps the block's text between its tags with its trailing newline.
  const auto all = ReadProviders(description, std::nullopt);
  EXPECT_EQ(all[0].testAccount.user, "test@onvia");
  EXPECT_EQ(all[0].testAccount.password, "geheim");
  EXPECT_TRUE(all[0].ack);
  EXPECT_EQ(all[0].flags, 3u);
  EXPECT_EQ(all[0].hint, "{\\rtf1 Ihre Kennung steht im Vertrag.}\n");
  EXPECT_EQ(all[1].index, 2);
}

TEST(ProviderList, TheDriverProfileChoosesItsProviderWhereListed) {
  const auto providers = ReadProviders(Described(kProviders), std::nullopt);
  // Index 2 gives position 1, where Orvel Business sits; indexes 0, 3, 5 and 99 and an empty list
  // all give position 0, the first entry.
  EXPECT_EQ(PreselectedProvider(providers, 0), 0u);
  EXPECT_EQ(PreselectedProvider(providers, 2), 1u);  // "Orvel Business"
  EXPECT_EQ(PreselectedProvider(providers, 3), 0u);  // "Onvia"
  EXPECT_EQ(PreselectedProvider(providers, 5), 0u);  // "Telvana" is not listed
  EXPECT_EQ(PreselectedProvider(providers, 99), 0u);
  EXPECT_EQ(PreselectedProvider({}, 2), 0u);
}

TEST(ProviderList, FlagsDecideTheChoices) {
  const struct {
    unsigned flags;
    bool test, own, enter;
  } cases[] = {
      {0x01, true, true, false},
      {0x21, false, true, true},   // no test account: own data forced
      {0xA0, true, false, false},  // own data not allowed wins: the test account only
      {0x80, true, false, false},
  };
  for (const auto& c : cases) {
    Provider provider;
    provider.flags = c.flags;
    const ProviderChoices choices = ChoicesFor(provider);
    // Flags print in hex so a failing case reads as in the table.
    EXPECT_EQ(choices.testAccount, c.test) << std::hex << c.flags;
    EXPECT_EQ(choices.ownData, c.own) << std::hex << c.flags;
    EXPECT_EQ(choices.enterData, c.enter) << std::hex << c.flags;
  }
}

TEST(ProviderList, TheDialogShowsTheNameToFillIn) {
  Provider plain;
  plain.prefix = "x";
  plain.suffix = "@onvia";
  Provider adding = plain;
  adding.flags = provider_flags::kAddAffixes;
  // Without kAddAffixes an empty name shows prefix and suffix with a space between them, and a
  // stored name shows whole; with kAddAffixes "xabc@onvia" loses "x" and "@onvia" to show "abc",
  // and an empty name stays empty.
  EXPECT_EQ(ShownUserName(plain, ""), "x @onvia");
  EXPECT_EQ(ShownUserName(plain, "xabc@onvia"), "xabc@onvia");
  EXPECT_EQ(ShownUserName(adding, "xabc@onvia"), "abc");
  EXPECT_EQ(ShownUserName(adding, ""), "");
}

TEST(ProviderList, OwnDataAreCheckedInTheDialogsOrder) {
  Provider provider;
  provider.prefix = "x";
  provider.suffix = "@onvia";
  Provider adding = provider;
  adding.flags = provider_flags::kAddAffixes;
  Provider noPassword = provider;
  noPassword.flags = provider_flags::kNoPassword;
  // 200 letters overflow the 127-character limit as a user name and as a password alike.
  const std::string longName(200, 'a');
  const struct {
    const Provider& provider;
    std::string user, password;
    std::string message;  // empty: accepted
    std::string stored;
  } cases[] = {
      {provider, "", "pw", "Bitte geben Sie einen Benutzernamen ein.", ""},
      {provider, "xabc", "pw", "Der Suffix des Benutzernamens (nachgestellte Zeichenfolge) ist falsch, gefordert ist \"@onvia\".", ""},
      {provider, "abc@onvia", "pw", "Der Prefix des Benutzernamens (vorgestellte Zeichenfolge) ist falsch, gefordert ist \"x\".", ""},
      {provider, "x@onvia", "pw", "Der Benutzername ist zu kurz.", ""},
      {provider, "xabc@onvia", "", "Bitte geben Sie ein Kennwort ein.", ""},
      {provider, "xabc@onvia", "pw", "", "xabc@onvia"},
      {adding, "abc", "pw", "", "xabc@onvia"},
      {noPassword, "xabc@onvia", "", "", "xabc@onvia"},
      // Prefix and suffix added make the name longer than the probe takes: refused, not cut.
      {adding, std::string(121, 'a'), "pw", "Der Benutzername ist zu lang, erlaubt sind höchstens 127 Zeichen.", ""},
      {provider, "x" + longName + "@onvia", "pw", "Der Benutzername ist zu lang, erlaubt sind höchstens 127 Zeichen.", ""},
      {provider, "xabc@onvia", longName, "Das Kennwort ist zu lang, erlaubt sind höchstens 127 Zeichen.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const UserDataCheck check = CheckUserData(c.provider, c.user, c.password);
    EXPECT_EQ(check.message, c.message);
    // An account comes back exactly when the message is empty; the ASSERT ends the case before an
    // absent account is dereferenced.
    ASSERT_EQ(check.account.has_value(), c.message.empty());
    if (check.account) {
      EXPECT_EQ(check.account->user, c.stored);
    }
  }
  // With kNoPassword the empty password is stored as five asterisks, not left empty.
  EXPECT_EQ(CheckUserData(noPassword, "xabc@onvia", "").account->password, "*****");
  // The limit the length messages name.
  EXPECT_EQ(MaxAccountText(), 127u);
}

// The hint's rich text as the data dialog shows it.
TEST(ProviderList, RichTextBecomesPlainText) {
  const struct {
    const char* rtf;
    const char* plain;
  } cases[] = {
      {"{\\rtf1 Ihre Kennung steht im Vertrag.}", "Ihre Kennung steht im Vertrag."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs20 Zeile 1\\par\r\nZeile 2}",
       "Zeile 1\nZeile 2"},
      {"{\\rtf1 Gr\\'fc\\'dfe \\'80 5}", "Grüße € 5"},
      {"{\\rtf1 {\\*\\generator x;}a\\{b\\}\\\\c}", "a{b}\\c"},
      {"ohne Steuerung", "ohne Steuerung"},
      {"{\\rtf1 abgeschnitten\\", "abgeschnitten"},
      // A notes block ends with its closing tag's line, after the document.
      {"{\\rtf1 Neu}\r\n<\\Neu>\r\n", "Neu"},
  };
  // Each case shows one rule: control words and starred groups vanish, \par with its CR LF becomes
  // one newline, escaped braces and backslashes become literal, a trailing lone backslash is
  // dropped, and text after the document's closing brace is cut.
  for (const auto& c : cases) EXPECT_EQ(RichTextPlain(c.rtf), c.plain) << c.rtf;
}

}  // namespace
}  // namespace ratimo::check
