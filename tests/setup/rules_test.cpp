// Setup's rules without a machine: switches, version checks, the configuration word, texts,
// answers and the manifest's checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <sstream>

#include "setup/core/dialogs.h"
#include "setup/core/manifest.h"
#include "setup/core/settings_form.h"
#include "setup/core/setup_values.h"
#include "setup/core/switches.h"
#include "setup/core/texts.h"

namespace ratimo::setup {
namespace {

// Each case parses one argument list and checks every field. The values show that "/n/q" yields
// two tokens from one argument and that "/silent" counts as s. They also show that "/p8,9" fills
// requiredBuild with 8 and packageBuild with 9.
TEST(Switches, TokensCountByTheirFirstLetterInAnyCaseAfterSlashOrDash) {
  struct Case {
    std::vector<std::string> args;
    bool p, s, n, u, q;
    int a, b;
  } cases[] = {
      {{}, false, false, false, false, false, 0, 0},
      {{"/s"}, false, true, false, false, false, 0, 0},
      {{"-S", "/Q"}, false, true, false, false, true, 0, 0},
      {{"/silent"}, false, true, false, false, false, 0, 0},
      {{"/n/q"}, false, false, true, false, true, 0, 0},
      {{"/p8,9"}, true, false, false, false, false, 8, 9},
      {{"-P12,30", "/s"}, true, true, false, false, false, 12, 30},
      {{"/p"}, true, false, false, false, false, 0, 0},
      {{"/s", "/p8,9"}, true, true, false, false, false, 0, 0},  // the numbers count only at the start
      {{"/u"}, false, false, false, true, false, 0, 0},
      {{"s", "u"}, false, false, false, false, false, 0, 0},      // no "-" or "/": no token
      {{"/x", "/"}, false, false, false, false, false, 0, 0},
  };
  // PrintToString labels a failure with its case's argument list.
  for (const auto& c : cases) {
    const Switches s = ParseSwitches(c.args);
    const std::string line = ::testing::PrintToString(c.args);
    EXPECT_EQ(s.prepare, c.p) << line;
    EXPECT_EQ(s.complete, c.s) << line;
    EXPECT_EQ(s.update, c.n) << line;
    EXPECT_EQ(s.uninstall, c.u) << line;
    EXPECT_EQ(s.quiet, c.q) << line;
    EXPECT_EQ(s.requiredBuild, c.a) << line;
    EXPECT_EQ(s.packageBuild, c.b) << line;
  }
  // No arguments select no mode; "--help" sets help.
  EXPECT_FALSE(ParseSwitches({}).AnyMode());
  EXPECT_TRUE(ParseSwitches({"--help"}).help);
}

// Removing the suite and completing it in one run would register what was just removed.
TEST(Switches, UninstallTogetherWithACompletionIsRefused) {
  // German is picked so the expected text matches; setenv changes the process environment, so
  // later tests in the same run see it unless they set it again.
  setenv("LANG", "de_DE.UTF-8", 1);
  for (const auto& args : {std::vector<std::string>{"/u", "/s"}, {"/u/n"}, {"-s", "-U", "/q"}})
    EXPECT_EQ(ConflictText(ParseSwitches(args)),
              "Die Deinstallation (/u) lässt sich nicht mit /s oder /n verbinden. Es wurde nichts verändert.");
  // Lists without /u next to /s or /n give an empty text, meaning nothing conflicts.
  for (const auto& args : {std::vector<std::string>{"/u"}, {"/u", "/q"}, {"/p", "/s"}, {"/n"}})
    EXPECT_EQ(ConflictText(ParseSwitches(args)), "");
}

// With nothing installed, only the pair 0, 0 means a fresh install, and 3, 9 ends silently. With
// 1.2 build 7 installed, 8, 9 gives kBuildMissing and 0, 5 gives kAlreadyInstalled. The pairs 7, 7
// and 0, 9 give kUpdate, and so does 0, 0 against version 0.0 build 0.
TEST(Version, PreparationDecidesByTheInstalledBuild) {
  struct Case {
    int a, b;
    std::optional<SuiteVersion> installed;
    VersionVerdict::Kind verdict;
  } cases[] = {
      {0, 0, std::nullopt, VersionVerdict::kFresh},
      {3, 9, std::nullopt, VersionVerdict::kEndSilently},
      {0, 5, SuiteVersion{1, 2, 7}, VersionVerdict::kAlreadyInstalled},
      {8, 9, SuiteVersion{1, 2, 7}, VersionVerdict::kBuildMissing},
      {7, 7, SuiteVersion{1, 2, 7}, VersionVerdict::kUpdate},
      {0, 9, SuiteVersion{1, 2, 7}, VersionVerdict::kUpdate},
      {0, 0, SuiteVersion{0, 0, 0}, VersionVerdict::kUpdate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckVersion(c.a, c.b, c.installed).kind, c.verdict) << c.a << "," << c.b;
}

// The expected words show the layout. The stamp fills the upper 16 bits, the product counts in
// units of 0x100, symmetric adds 0x1000 and the environment takes the lowest bits. For example,
// product 1, environment 2, symmetric and stamp 0xFFFF give 0xFFFF0000 + 0x1000 + 0x100 + 2 =
// 0xFFFF1102.
TEST(ConfigWord, FieldsAndStampAsTheServiceReadsThem) {
  struct Case {
    ConnectionSettings settings;
    std::uint32_t stamp, word;
  } cases[] = {
      {{0, 0, false}, 1, 0x00010000},
      {{2, 0, false}, 2, 0x00020200},    // satellite: a single PC
      {{1, 2, true}, 0xFFFF, 0xFFFF1102},
      {{0, 1, false}, 7, 0x00070001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigWord(c.settings, c.stamp), c.word);
    // Decoding must give back all three settings; the stamp is not compared.
    const auto back = FromConfigWord(c.word);
    EXPECT_EQ(back.product, c.settings.product);
    EXPECT_EQ(back.environment, c.settings.environment);
    EXPECT_EQ(back.symmetric, c.settings.symmetric);
  }
}

// The settings question, step by step as a user clicks through it.
TEST(SettingsForm, RulesOfProductEnvironmentAndSymmetricLine) {
  // Each step acts on the form left by the one before, so the array's order is the order of
  // clicks; moving a step would start it from a different form.
  struct Step {
    const char* what;
    std::function<SettingsForm(SettingsForm)> act;
    SettingsView view;
    ConnectionSettings result;
  };
  // Product 0 starts with a single PC. Choosing several PCs disables Next until a router is
  // picked, and router choice 1 yields environment 2. Product 1 shows the symmetric line, while
  // product 2 hides environment and symmetric and forces a single PC. Coming back to product 1
  // with several PCs finds the router choice cleared.
  const Step steps[] = {
      {"start: Orvel, single PC", [](SettingsForm f) { return f; }, {true, false, false, true}, {0, 0, false}},
      {"several PCs: a router choice is missing", [](SettingsForm f) { return ChooseSeveral(f, true); },
       {true, true, false, false}, {0, 0, false}},
      {"with external router", [](SettingsForm f) { f.router = 1; return f; }, {true, true, false, true}, {0, 2, false}},
      {"Business: symmetric shown", [](SettingsForm f) { return ChooseProduct(f, 1); }, {true, true, true, true},
       {1, 2, false}},
      {"symmetric", [](SettingsForm f) { f.symmetric = true; return f; }, {true, true, true, true}, {1, 2, true}},
      {"satellite: single PC, no symmetric line", [](SettingsForm f) { return ChooseProduct(f, 2); },
       {false, false, false, true}, {2, 0, false}},
      {"back to Business: the router choice was cleared", [](SettingsForm f) { return ChooseSeveral(ChooseProduct(f, 1), true); },
       {true, true, true, false}, {1, 0, false}},
      {"single PC again", [](SettingsForm f) { return ChooseSeveral(f, false); }, {true, false, true, true}, {1, 0, false}},
  };
  SettingsForm form = FormFor({0, 0, false});
  for (const auto& step : steps) {
    form = step.act(form);
    const SettingsView view = ViewOf(form);
    EXPECT_EQ(view.environmentShown, step.view.environmentShown) << step.what;
    EXPECT_EQ(view.routerEnabled, step.view.routerEnabled) << step.what;
    EXPECT_EQ(view.symmetricShown, step.view.symmetricShown) << step.what;
    EXPECT_EQ(view.nextEnabled, step.view.nextEnabled) << step.what;
    // With Next disabled the form offers no settings yet, so only the view is checked.
    if (!view.nextEnabled) continue;
    const ConnectionSettings result = SettingsOf(form);
    EXPECT_EQ(result.product, step.result.product) << step.what;
    EXPECT_EQ(result.environment, step.result.environment) << step.what;
    EXPECT_EQ(result.symmetric, step.result.symmetric) << step.what;
  }
  // Stored settings come back as the form shows them; a satellite word with a stray
  // environment or symmetric bit is put right.
  for (const ConnectionSettings& stored : {ConnectionSettings{1, 1, true}, ConnectionSettings{0, 2, false}}) {
    const auto back = SettingsOf(FormFor(stored));
    EXPECT_EQ(back.environment, stored.environment);
    EXPECT_EQ(back.symmetric, stored.symmetric);
  }
  // Product 2 stored with environment 2 and symmetric comes back with environment 0 and symmetric
  // off.
  const auto satellite = SettingsOf(FormFor({2, 2, true}));
  EXPECT_EQ(satellite.environment, 0u);
  EXPECT_FALSE(satellite.symmetric);
}

// LC_ALL decides when it is non-empty, otherwise LANG does; only an English locale yields English,
// so an empty LANG or C.UTF-8 gives German.
TEST(Texts, GermanUnlessTheLocaleIsEnglish) {
  struct Case {
    const char* lcAll;
    const char* lang;
    bool english;
  } cases[] = {{"", "de_DE.UTF-8", false}, {"", "en_GB.UTF-8", true}, {"de_AT.UTF-8", "en_US", false},
               {"en_US.UTF-8", "de_DE", true}, {"", "", false}, {"", "C.UTF-8", false}};
  // LC_MESSAGES is unset so that only LC_ALL and LANG decide in the cases below.
  unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(EnglishLocale(), c.english) << c.lcAll << " " << c.lang;
  }
  EXPECT_EQ(TextIn(kTextAskUninstall, false), "Möchten Sie wirklich \"Orvel Ratimo\" deinstallieren?");
  EXPECT_EQ(TextIn(kTextAskUninstall, true), "Do you really want to uninstall \"Orvel Ratimo\"?");
  // Id 3 has no text, so the fallback string comes back.
  EXPECT_EQ(TextIn(3, false), "Ressourcestring not found");
  // Format takes its language from the environment, so LANG is set to German and LC_ALL, left set
  // by the loop, is removed.
  setenv("LANG", "de_DE.UTF-8", 1);
  unsetenv("LC_ALL");
  EXPECT_EQ(Format(kTextAlreadyInstalled, 1, 2, 7), "Der Orvel Ratimo Version 1.2 Build 7 ist bereits installiert.");
  // The numeric code is written in hexadecimal after "0x".
  EXPECT_EQ(Format(kTextRegisterFailed, "/opt/x/lib/libvrx.so", 0x80004005u),
            "Fehler beim Registrieren von \"/opt/x/lib/libvrx.so\".\nFehlercode: 0x80004005.");
}

// Case and surrounding spaces are ignored, but the whole answer must be one of the yes words:
// "jaa" and "jein" are not yes, nor is an empty answer.
TEST(Answers, OnlyAnExplicitYesIsYes) {
  for (const char* yes : {"j", "J", "ja", " Ja ", "y", "YES"}) EXPECT_TRUE(MeansYes(yes)) << yes;
  for (const char* no : {"", "n", "nein", "jein", "jaa", "q"}) EXPECT_FALSE(MeansYes(no)) << no;
}

class ManifestRules : public ::testing::Test {
 protected:
  // The scope lists the prefix, two files and one link allowed outside it, the registry file and
  // the root "/r"; the cases below show that paths beyond these make ParseManifest answer
  // kForeign.
  ManifestScope scope_{"/r/opt/orvel-ratimo",
                       {"/r/usr/share/applications/orvel-ratmon.desktop", "/r/etc/systemd/system/vrxsvc.service"},
                       {"/r/usr/local/bin/vrxinst"},
                       "/r/var/lib/ratimo/registry.db",
                       "/r"};
  Manifest Sample() {
    // The sample has every kind of line, a file outside the prefix and a file name with a space,
    // so the text format must keep such paths whole.
    return {"/r/opt/orvel-ratimo",
            {"/r/opt", "/r/opt/orvel-ratimo", "/r/usr/local/bin", "/r/var/lib/ratimo"},
            {"/r/opt/orvel-ratimo/bin/vrxinst", "/r/opt/orvel-ratimo/lib/libvrx.so",
             "/r/etc/systemd/system/vrxsvc.service", "/r/opt/orvel-ratimo/bin/mit Leerzeichen"},
            {"/r/usr/local/bin/vrxinst"},
            std::filesystem::path("/r/var/lib/ratimo/registry.db")};
  }
  // The sample's text with `from` replaced by `to`, sealed again or not.
  std::string Edited(const std::string& from, const std::string& to, bool reseal) {
    std::string text = ManifestText(Sample());
    // Only the first occurrence is replaced; from must occur, since find otherwise returns npos
    // and replace throws std::out_of_range.
    text.replace(text.find(from), from.size(), to);
    // Resealing cuts the text before its last "sha256 " and seals it again, so the edit passes the
    // checksum and later checks are reached; unsealed, the changed-byte case expects kDamaged.
    return reseal ? SealManifest(text.substr(0, text.rfind("sha256 "))) : text;
  }
};

TEST_F(ManifestRules, WhatIsWrittenReadsBackTheSame) {
  Manifest read;
  const auto check = ParseManifest(ManifestText(Sample()), scope_, read);
  ASSERT_EQ(check.kind, ManifestCheck::kOk) << check.why;
  EXPECT_EQ(read.prefix, Sample().prefix);
  EXPECT_EQ(read.dirs, Sample().dirs);
  EXPECT_EQ(read.files, Sample().files);
  EXPECT_EQ(read.links, Sample().links);
  EXPECT_EQ(read.store, Sample().store);
}

TEST_F(ManifestRules, DamagedOrForeignListsAreRefused) {
  const std::string good = ManifestText(Sample());
  struct Case {
    const char* what;
    std::string text;
    ManifestCheck::Kind kind;
  } cases[] = {
      {"empty", "", ManifestCheck::kForeign},
      {"another program's list", "Other Manifest 1\nfile /r/opt/orvel-ratimo/bin/x\n", ManifestCheck::kForeign},
      {"a changed byte", Edited("lib/libvrx.so", "lib/libvry.so", false), ManifestCheck::kDamaged},
      {"cut short", good.substr(0, good.size() / 2), ManifestCheck::kDamaged},
      {"no checksum line", good.substr(0, good.rfind("sha256 ")), ManifestCheck::kDamaged},
      {"another prefix", Edited("prefix /r/opt/orvel-ratimo", "prefix /r/opt/other", true), ManifestCheck::kForeign},
      {"a file outside its places", Edited("file /r/opt/orvel-ratimo/lib/libvrx.so", "file /r/etc/passwd", true),
       ManifestCheck::kForeign},
      {"a climb out of the prefix", Edited("lib/libvrx.so", "lib/../../../etc/shadow", true), ManifestCheck::kDamaged},
      {"a relative path", Edited("file /r/opt/orvel-ratimo/lib/libvrx.so", "file lib/libvrx.so", true),
       ManifestCheck::kDamaged},
      {"a shared folder as made", Edited("dir /r/usr/local/bin", "dir /r/home", true), ManifestCheck::kForeign},
      {"the root as made", Edited("dir /r/usr/local/bin", "dir /r", true), ManifestCheck::kForeign},
      {"a link elsewhere", Edited("link /r/usr/local/bin/vrxinst", "link /r/usr/bin/ls", true), ManifestCheck::kForeign},
      {"another registry file", Edited("store /r/var/lib/ratimo/registry.db", "store /r/var/lib/x.db", true),
       ManifestCheck::kForeign},
      {"an unknown line", Edited("link /r/usr/local/bin/vrxinst", "tree /r/opt", true), ManifestCheck::kDamaged},
  };
  // kForeign marks an empty list, another program's list or a path outside the scope. kDamaged
  // marks a broken or missing checksum, a climb with .., a relative path or an unknown line, even
  // when the checksum fits.
  for (const auto& c : cases) {
    Manifest read;
    EXPECT_EQ(ParseManifest(c.text, scope_, read).kind, c.kind) << c.what << "\n" << c.text;
  }
}

}  // namespace
}  // namespace ratimo::setup
