/*
 * Reads and writes the manifest at its fixed place below the prefix, turning read errors and parse
 * results into a ManifestState and a refusal text for the user.
 */
#include "setup/core/manifest_file.h"

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "setup/core/texts.h"

namespace ratimo::setup {

ManifestState ReadManifestFile(const InstallPlaces& places, Manifest& manifest, std::string& refusal) {
  const auto file = places.ManifestFile();
  const FileRead read = ReadWholeFile(file);
  // Only ENOENT counts as missing; any other read error refuses the manifest.
  if (read.error == ENOENT) return ManifestState::kMissing;
  if (read.error) {
    refusal = Format(kTextManifestDamaged, file.c_str(), std::strerror(read.error));
    return ManifestState::kRefused;
  }
  const ManifestCheck check = ParseManifest(read.bytes, places.Scope(), manifest);
  if (check.kind == ManifestCheck::kOk) return ManifestState::kRead;
  refusal = Format(check.kind == ManifestCheck::kDamaged ? kTextManifestDamaged : kTextManifestForeign, file.c_str(),
                   check.why.c_str());
  return ManifestState::kRefused;
}

int WriteManifestFile(const InstallPlaces& places, const Manifest& manifest) {
  return ReplaceFile(places.ManifestFile(), ManifestText(manifest), Durability::kDurable);
}

}  // namespace ratimo::setup
