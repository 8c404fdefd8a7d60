// The manifest on disk, read with its checks and the user's text for a refusal.
#pragma once
#include <string>

#include "setup/core/install_places.h"
#include "setup/core/manifest.h"

namespace ratimo::setup {

enum class ManifestState { kRead, kMissing, kRefused };

// kRefused with `refusal` naming the file and why it cannot be used.
ManifestState ReadManifestFile(const InstallPlaces& places, Manifest& manifest, std::string& refusal);

// Replaced whole; the errno of a failure, or 0.
int WriteManifestFile(const InstallPlaces& places, const Manifest& manifest);

}  // namespace ratimo::setup
