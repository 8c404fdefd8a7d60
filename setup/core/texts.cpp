/*
 * Looks up the program's messages by id in one table that holds a German and an English text for
 * each. Text reads the locale variables on every call to pick the language, TextIn searches the
 * table, and Format fills in a text's printf fields. An id missing from the table gives a fixed
 * fallback string instead of failing.
 */
#include "setup/core/texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ratimo::setup {
namespace {

// One table row: an id from TextId and its two texts, some of which are printf patterns.
struct Entry {
  int id;
  const char* german;
  const char* english;
};

// Each pattern's fields must match the arguments callers pass to Format, since vsnprintf does not
// check them; the ids need not be contiguous or in order.
constexpr Entry kTable[] = {
    {kTextFolderPrompt, "Geben Sie bitte den Ordner für die Installation des Orvel Ratimos an.",
     "Please select folder for installation of \"Orvel Ratimo\"."},
    {kTextRunFailed, "Fehler beim Ausführen von \"%s\"", "Fehler beim Ausführen von \"%s\""},
    {kTextUsage, "Aufruf zur Deinstallation: \"VRXInst /u\"", "Call for deinstallation: \"VRXInst /u /i\""},
    {kTextFolderFailed, "Fehler beim Erstellen des Verzeichnisses!", "Can't create directory!!"},
    {kTextNoFolder, "Bitte geben Sie ein Installationsverzeichnis an.", "Please select a destination directory."},
    {kTextRestartForInit,
     "Die Initialisierung des Orvel Ratimos erfordert einen Neustart von Windows! Neustart ausführen?",
     "The initialization of the Orvel Ratimos will require a restart of Windows! Execute restart?"},
    {kTextRestartFailed, "Windows konnte nicht neu gestartet werden!\nFehlercode: %d",
     "Could not restart Windows!\nErrorcode: %d"},
    {kTextRestartAfterChanges, "Die Vorgenommenen Änderungen erfordern einen Neustart von Windows! Neustart ausführen?",
     "The applied changes will require a reboot. Restart Windows?"},
    {kTextNeedAdmin, "Für die (De)Installation müssen Sie Administratorrechte besitzen.",
     "You need administrator- oder power user rights to uninstall this product!"},
    {kTextRestartAfterOptimise,
     "Die durchgeführte Optimierung erfordert einen Neustart von Windows. Neustart jetzt ausführen?",
     "The System is now optimized for Orvel. Restart Windows?"},
    {kTextAskOptimise, "Möchten Sie eine Optimierung des Betriebssystems für Orvel durchführen?",
     "Do you want to optimize the networkparameters for Orvel? The activation of this parameters will require a "
     "restart of Windows!"},
    {kTextCaptionUninstall, "\"Orvel Ratimo\" - Deinstallation", "\"Orvel Ratimo\" - Uninstallation"},
    {kTextAskUninstall, "Möchten Sie wirklich \"Orvel Ratimo\" deinstallieren?",
     "Do you really want to uninstall \"Orvel Ratimo\"?"},
    {kTextCaptionInstall, "\"Orvel Ratimo\" - Installation", "\"Orvel Ratimo\" - Installation"},
    {kTextAlreadyInstalled, "Der Orvel Ratimo Version %d.%d Build %d ist bereits installiert.",
     "Der Orvel Ratimo Version %d.%d Build %d ist bereits installiert."},
    {kTextCaptionUpdate, "\"Orvel Ratimo\" - Update", "\"Orvel Ratimo\" - Update"},
    {kTextBuildMissing, "Die für dieses Update notwendige Orvel Ratimo Version build %d ist nicht installiert.",
     "The required Orvel Ratimo version build %d is not installed."},
    {kTextRegisterFailed, "Fehler beim Registrieren von \"%s\".\nFehlercode: 0x%X.",
     "Error in registration of \"%s\".\nErrorcode: 0x%X."},
    {kTextLoadFailed, "Fehler beim Laden des Moduls \"%s\".\nFehlercode: 0x%X.",
     "Error loading module \"%s\".\nErrorcode: 0x%X."},
    {kTextUnregisterFailed, "Fehler beim Deregistrieren von \"%s\".\nFehlercode: 0x%X.",
     "Error in unregistration of \"%s\".\nErrorcode: 0x%X."},
    {kTextUninstallWithCompletion,
     "Die Deinstallation (/u) lässt sich nicht mit /s oder /n verbinden. Es wurde nichts verändert.",
     "Uninstalling (/u) cannot be combined with /s or /n. Nothing was changed."},
    {kTextManifestMissing, "Die Liste der installierten Dateien \"%s\" fehlt. Es wurde nichts entfernt.",
     "The list of installed files \"%s\" is missing. Nothing was removed."},
    {kTextManifestDamaged,
     "Die Liste der installierten Dateien \"%s\" ist beschädigt (%s). Es wurde nichts entfernt und nichts "
     "überschrieben.",
     "The list of installed files \"%s\" is damaged (%s). Nothing was removed or overwritten."},
    {kTextManifestForeign,
     "Die Liste der installierten Dateien \"%s\" gehört nicht zu dieser Installation (%s). Es wurde nichts entfernt "
     "und nichts überschrieben.",
     "The list of installed files \"%s\" does not belong to this installation (%s). Nothing was removed or "
     "overwritten."},
    {kTextNoStagedTree, "Im Ordner \"%s\" liegen keine Dateien zum Installieren (bin/vrxinst fehlt).",
     "The folder \"%s\" holds no files to install (bin/vrxinst is missing)."},
    {kTextCopyFailed, "Die Datei \"%s\" konnte nicht installiert werden: %s",
     "The file \"%s\" could not be installed: %s"},
    {kTextRemoveFailed, "\"%s\" konnte nicht entfernt werden: %s", "\"%s\" could not be removed: %s"},
    {kTextCapabilityFailed,
     "\"%s\" darf keine Rohdaten-Sockets öffnen (setcap ist fehlgeschlagen); der Test läuft dann nur als root.",
     "\"%s\" may not open raw sockets (setcap failed); the test then runs only as root."},
    {kTextFeatures,
     "Orvel Ratimo installiert:\n  - die Anzeige der Übertragungsraten (ratmon)\n  - den Dienst VRXService (vrxsvc): "
     "Messung und Volumenprotokoll\n  - den Installations- und Funktionstest (orvelcheck, lineprobe)\n"
     "Installationsordner: %s\nWeiter?",
     "Orvel Ratimo installs:\n  - the rate display (ratmon)\n  - the service VRXService (vrxsvc) with the measurement "
     "and the volume log\n  - the install and function test (orvelcheck, lineprobe)\nInstallation folder: %s\nContinue?"},
    {kTextProduct, "Produkt: 0 = Orvel, 1 = Orvel Business, 2 = Orvel via Satellit", "Product: 0 = Orvel, 1 = Orvel Business, 2 = Orvel via Satellit"},
    {kTextEnvironment, "Umgebung: 0 = Einzelplatzumgebung, 1 = Mehrplatzumgebung ohne externen Router, 2 = mit externem Router",
     "Environment: 0 = single PC, 1 = several PCs without router, 2 = with external router"},
    {kTextSymmetric, "symmetrisch?", "symmetric?"},
    {kTextInstalled, "Orvel Ratimo ist in \"%s\" installiert.", "Orvel Ratimo is installed in \"%s\"."},
    {kTextUninstalled, "Orvel Ratimo ist deinstalliert.", "Orvel Ratimo is uninstalled."},
    {kTextNotInstalled, "Orvel Ratimo ist nicht installiert: die Registrierung nennt keinen Installationsordner.",
     "Orvel Ratimo is not installed: the registry names no installation folder."},
    {kTextNameTaken, "\"%s\" gehört nicht zu Orvel Ratimo und bleibt unverändert.",
     "\"%s\" does not belong to Orvel Ratimo and stays unchanged."},
    {kTextYesNo, "[j/n]", "[y/n]"},
    {kTextYesButton, "&Ja", "&Yes"},
    {kTextNoButton, "&Nein", "&No"},
    {kTextCancelButton, "&Abbrechen", "&Cancel"},
};

// An unset variable and an empty one both count as not set, so an empty LC_ALL lets LC_MESSAGES or
// LANG decide.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

bool EnglishLocale() {
  // Only the first set variable decides: LC_ALL=de_DE with LANG=en_US gives German, while
  // "en_GB.UTF-8" gives English.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = Env(name)) return std::strncmp(value, "en", 2) == 0;
  // With none of the variables set, the texts are German.
  return false;
}

std::string TextIn(int id, bool english) {
  // Linear search over the whole table; the first row with the id wins.
  for (const Entry& entry : kTable)
    if (entry.id == id) return english ? entry.english : entry.german;
  return "Ressourcestring not found";
}

// The locale is read again on each call, so a change to the environment affects the texts fetched
// after it.
std::string Text(int id) { return TextIn(id, EnglishLocale()); }

std::string Format(int id, ...) {
  const std::string pattern = Text(id);
  va_list args;
  // va_start names id, the last fixed parameter, after which the variable arguments follow.
  va_start(args, id);
  va_list again;
  va_copy(again, args);
  // The first pass only measures the output length, without its terminating NUL, and uses up args,
  // which is why a copy was taken for the second pass.
  const int size = std::vsnprintf(nullptr, 0, pattern.c_str(), args);
  va_end(args);
  // A negative size from an encoding error, or a size of zero, leaves the text empty and skips the
  // second pass.
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The size plus one lets vsnprintf put its NUL into the string's own terminator slot; for
  // example kTextRestartFailed with 5 yields a German text ending in "Fehlercode: 5".
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, pattern.c_str(), again);
  va_end(again);
  return text;
}

}  // namespace ratimo::setup
