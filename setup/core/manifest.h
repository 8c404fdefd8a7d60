// The list of what an installation placed: every file, the links it made, the folders it made
// and whether it made the machine's registry file. Uninstall and update remove exactly these,
// so a list that is damaged or belongs elsewhere is refused before anything is touched.
//
// Text, one entry per line; the first line names the format, the last carries the SHA-256 of
// everything before it:
//   Orvel Ratimo Manifest 1
//   prefix /opt/orvel-ratimo
//   dir /opt/orvel-ratimo          (made by the installation; parents before children)
//   file /opt/orvel-ratimo/bin/vrxsvc
//   link /usr/local/bin/vrxsvc
//   store /var/lib/ratimo/registry.db
//   sha256 <64 hex digits>
#pragma once
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ratimo::setup {

struct Manifest {
  std::filesystem::path prefix;
  std::vector<std::filesystem::path> dirs;
  std::set<std::filesystem::path> files;
  std::set<std::filesystem::path> links;
  std::optional<std::filesystem::path> store;
};

std::string ManifestText(const Manifest& manifest);
// `body` followed by its checksum line.
std::string SealManifest(const std::string& body);

// Where a manifest may point: below the prefix, or at the few places outside it that an
// installation writes (the desktop entries and links, the folders above them, the registry
// file).
struct ManifestScope {
  std::filesystem::path prefix;
  std::set<std::filesystem::path> outsideFiles;
  std::set<std::filesystem::path> outsideLinks;
  std::filesystem::path store;
  std::filesystem::path root;  // folders may be made up to, not including, this one
};

struct ManifestCheck {
  enum Kind { kOk, kDamaged, kForeign } kind = kOk;
  std::string why;  // names the line that failed, for the user
};

// Parses and checks `text`: its format line and checksum (damaged otherwise), its prefix and
// every path against `scope` (foreign otherwise).
ManifestCheck ParseManifest(const std::string& text, const ManifestScope& scope, Manifest& out);

}  // namespace ratimo::setup
