// The setup program's texts: German, or English when the user's locale is English. The numbered
// ones are the program's string table; the others are messages of its Linux steps.
#pragma once
#include <string>

namespace ratimo::setup {

enum TextId {
  kTextFolderPrompt = 1,
  kTextRunFailed = 2,
  kTextUsage = 4,
  kTextFolderFailed = 6,
  kTextNoFolder = 7,
  kTextRestartForInit = 10,
  kTextRestartFailed = 11,
  kTextRestartAfterChanges = 12,
  kTextNeedAdmin = 22,
  kTextRestartAfterOptimise = 28,
  kTextAskOptimise = 29,
  kTextCaptionUninstall = 31,
  kTextAskUninstall = 32,
  kTextCaptionInstall = 34,
  kTextAlreadyInstalled = 35,
  kTextCaptionUpdate = 39,
  kTextBuildMissing = 40,
  kTextRegisterFailed = 42,
  kTextLoadFailed = 43,
  kTextUnregisterFailed = 44,
  // Linux steps.
  kTextUninstallWithCompletion = 1000,
  kTextManifestMissing,
  kTextManifestDamaged,
  kTextManifestForeign,
  kTextNoStagedTree,
  kTextCopyFailed,
  kTextRemoveFailed,
  kTextCapabilityFailed,
  kTextFeatures,
  kTextProduct,
  kTextEnvironment,
  kTextSymmetric,
  kTextInstalled,
  kTextUninstalled,
  kTextNotInstalled,
  kTextNameTaken,
  kTextYesNo,
  kTextYesButton,
  kTextNoButton,
  kTextCancelButton,
};

// Whether the messages are English: the first of LC_ALL, LC_MESSAGES and LANG that is set
// begins with "en".
bool EnglishLocale();

// The text for the current locale; "Ressourcestring not found" for an unknown id.
std::string Text(int id);
std::string TextIn(int id, bool english);

// The text with its printf-style fields filled in.
std::string Format(int id, ...);

}  // namespace ratimo::setup
