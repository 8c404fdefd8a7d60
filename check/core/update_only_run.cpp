/*
 * Runs the update-only check from a description file that was downloaded earlier. Once the file is
 * opened it is read whole, deleted on every later return, parsed and compared with the installed
 * builds; after the user accepts, its section goes to FetchAndOpenUpdate. That step removes any
 * old copy of the program and downloads the program from the description's base address into the
 * same folder. It then checks the program's MD5 against the description and opens it only on a
 * match; every other outcome deletes the download. All messages, the question, the progress lines
 * and the opening go through the host's callbacks.
 */
#include "check/core/update_only_run.h"

#include <fstream>
#include <sstream>

#include "check/core/rich_text.h"
#include "check/core/update_check.h"

namespace ratimo::check {
namespace {

constexpr std::size_t kMaxFileName = 255;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The update description's base address: up to and including the last '/'.
std::string BaseOf(const std::string& url) { return url.substr(0, url.rfind('/') + 1); }

}  // namespace

// Takes the name after the last '/'. With no '/' at all, rfind gives npos, npos + 1 wraps to 0 and
// the whole address is taken. An address ending in '/' gives an empty name, which the plain-name
// test replaces with the default.
std::filesystem::path UpdateDescriptionFile(const WizardSettings& settings) {
  // Address and file name split at the last '/'.
  std::string name = settings.updateUrl.substr(settings.updateUrl.rfind('/') + 1);
  if (!IsPlainFileName(name)) name = "zqupdate.ini";
  // AccessTestLogin also creates the download folder and sets its permissions, so working out this
  // path has that side effect.
  return AccessTestLogin(settings).downloadDir / name;
}

int RunUpdateOnly(int kind, const WizardSettings& settings, Registry& registry, const UpdateOnlyHost& host) {
  const std::filesystem::path info = UpdateDescriptionFile(settings);
  std::ifstream in(info, std::ios::binary);
  if (!in) {
    host.tell("Die Datei " + Quoted(info.string()) + " mit den Updateinformationen wurde nicht gefunden.");
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The stream is closed before the remover below exists, so the deletion does not meet a handle
  // this function still holds open.
  in.close();
  // The description is used up by this run, whatever it brings.
  struct Remove {
    // Holds a reference to info, which lives longer than the guard because it is declared earlier
    // in the same scope.
    const std::filesystem::path& path;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } remove{info};
  const auto description = UpdateDescription::Parse(text.str());
  if (!description) {
    host.tell("Die Datei " + Quoted(info.string()) +
              " mit den Updateinformationen wurde fehlerhaft übertragen, bitte wiederholen Sie diesen Testschritt.");
    return 1;
  }
  const InstalledBuilds builds = ReadInstalledBuilds(registry);
  const auto offer = CheckForUpdate(*description, kind, builds);
  // An unknown kind compares nothing, so the run ends with 0 and no message.
  if (!offer) return 0;
  if (!offer->offered) {
    host.tell("Sie verfügen bereits über die aktuelle Version.");
    return 0;
  }
  // Missing notes become an empty text, so the question is still asked.
  const std::string notes = RichTextPlain(UpdateNotes(*description, offer->section, offer->installed).value_or(""));
  // Declining gives 3, and the guard still removes the description.
  if (!host.accept(kind, "Möchten Sie das Update installieren?", notes)) return 3;
  // The program goes into the description's own folder. It is fetched from the update address cut
  // after its last '/'; an address with no '/' gives an empty base.
  return FetchAndOpenUpdate(*description, offer->section, builds.suite, info.parent_path(), BaseOf(settings.updateUrl),
                            kMaxFileName, host, false);
}

int FetchAndOpenUpdate(const UpdateDescription& description, const std::string& section, long suiteBuild,
                       const std::filesystem::path& folder, const std::string& baseUrl, std::size_t maxName,
                       const UpdateOnlyHost& host, bool overTheProbe) {
  // The suite's build picks the file name even when another product is being compared.
  const auto name = UpdateFileName(description, section, suiteBuild, maxName);
  if (!name) {
    host.tell("Fehlende Updateinformationen für build " + std::to_string(suiteBuild) +
              ", das Update wird nicht ausgeführt!");
    return 1;
  }
  const std::filesystem::path program = folder / *name;
  std::error_code ignored;
  // A leftover file of the same name is removed first, so only this run's bytes are ever digested
  // and opened.
  std::filesystem::remove(program, ignored);
  const std::uint64_t expected = ExpectedUpdateSize(description, *name);
  // Each progress report becomes a text line measured against the expected size captured above.
  const UpdateFetchResult fetched = host.fetcher.Fetch(baseUrl + *name, program,
                                                       [&](std::uint64_t received) {
                                                         host.progress(ProgressOf(received, expected).text);
                                                       });
  // Cancel is checked before ok, so a cancelled fetch returns 3 and deletes the partial file
  // without a message.
  if (fetched.cancelled) {
    std::filesystem::remove(program, ignored);
    return 3;
  }
  // With overTheProbe set, a failed download deletes the file and returns 1 without a message.
  if (!fetched.ok) {
    std::filesystem::remove(program, ignored);
    if (!overTheProbe)
      host.tell("Der Download der Update-Datei " + Quoted(program.string()) + " ist fehlgeschlagen!\n\n" + fetched.error +
              "\n");
    return 1;
  }
  switch (CheckUpdateDigest(description, *name, program)) {
    case DigestCheck::Equal:
      host.open(program);
      return 0;
    case DigestCheck::NoEntry:
      // Without a digest nothing proves the file is the operator's: it is not run.
      std::filesystem::remove(program, ignored);
      host.tell("Für die Datei " + Quoted(program.string()) +
                " nennen die Updateinformationen keinen MD5 Hashwert, das Update wird nicht ausgeführt.");
      return 1;
    // A wrong digest and an unreadable file are handled alike: the file is deleted and the user is
    // told the transfer failed.
    case DigestCheck::Different:
    case DigestCheck::Unreadable:
      std::filesystem::remove(program, ignored);
      host.tell(overTheProbe ? "Die Updatedatei " + Quoted(program.string()) +
                                 " wurde fehlerhaft übertragen (falscher MD5 Hashwert), bitte wiederholen Sie diesen "
                                 "Testschritt."
                           : "Die Datei " + Quoted(program.string()) + " wurde fehlerhaft übertragen (falscher MD5 Hashwert).");
      return 1;
  }
  // Reached only for a DigestCheck value outside the four named ones.
  return 1;
}

}  // namespace ratimo::check
