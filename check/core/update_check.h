// The wizard as the suite's updater: which build the update description offers against the
// installed one, the update program's file name and release notes, the digest the download
// must have, and the download's progress. Names and sizes from the description are the
// server's data: a name that is not a plain file name is no name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/update_description.h"
#include "platform/registry/registry.h"

namespace ratimo::check {

// The compared product: the suite, the wizard alone (on a PC without the suite), the operator's
// access program.
enum class UpdateKind { Suite = 2, Wizard = 3, AccessProgram = 4 };
inline constexpr long kWizardBuild = 21;

struct InstalledBuilds {
  long suite = 0;
  long accessProgram = 0;
};
InstalledBuilds ReadInstalledBuilds(Registry& registry);

struct UpdateOffer {
  bool offered = false;
  std::string section;  // where the file name and the notes are looked up
  long installed = 0;   // the compared product's build
  long available = 0;
};
// None for a kind that compares nothing.
std::optional<UpdateOffer> CheckForUpdate(const UpdateDescription& description, int kind, const InstalledBuilds& builds);

// "Update<suite build>" of the section, else "Update"; none when missing, longer than
// `maxLength`, or not a plain file name (a path, "..", hidden, control characters).
std::optional<std::string> UpdateFileName(const UpdateDescription& description, const std::string& section,
                                          long suiteBuild, std::size_t maxLength);
bool IsPlainFileName(const std::string& name);

// Makes the user interfaces of the suite and of the access program check for an update at their
// next start: their "NextUpdate" marks in the user's settings go.
void ClearNextUpdateMarks(Registry& registry);

// The release notes' block for the compared product's build ("Notes<build>", else "Notes").
std::optional<std::string> UpdateNotes(const UpdateDescription& description, const std::string& section,
                                       long installed);

// The MD5 digest of the file's bytes (read to its end) as 32 upper-case hexadecimal digits.
std::optional<std::string> FileMd5(const std::filesystem::path& file);

enum class DigestCheck { Equal, Different, NoEntry, Unreadable };
DigestCheck CheckUpdateDigest(const UpdateDescription& description, const std::string& fileName,
                              const std::filesystem::path& file);

// The expected size of the update program ([FileSize], 6000000 when missing or not positive)
// and the progress line for `received` bytes of it, in 64-bit arithmetic.
std::uint64_t ExpectedUpdateSize(const UpdateDescription& description, const std::string& fileName);
struct DownloadProgress {
  int percent = 0;  // 0..100
  std::string text;
};
DownloadProgress ProgressOf(std::uint64_t received, std::uint64_t expected);

}  // namespace ratimo::check
