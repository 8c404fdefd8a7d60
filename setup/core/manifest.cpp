/*
 * Writes and reads the installation manifest. ManifestText emits prefix, dir, file, link and store
 * lines, and SealManifest appends a SHA-256 line over them. ParseManifest checks the format line,
 * then the checksum, then each path for plain form and for lying in the scope. Damaged means the
 * text itself is broken; foreign means it is well formed but names places outside the scope.
 */
#include "setup/core/manifest.h"

#include <openssl/evp.h>

#include <sstream>

namespace ratimo::setup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFormatLine = "Orvel Ratimo Manifest 1";
constexpr const char* kSumWord = "sha256 ";

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte becomes two lowercase hex digits, high nibble first, so SHA-256 gives 64
    // characters.
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

// Absolute, without "." or ".." and without a trailing slash: the way every path is written.
bool Plain(const fs::path& path) {
  // A path ending in a slash has an empty filename, and one with doubled slashes differs from its
  // normal form, so both fail.
  if (!path.is_absolute() || path.lexically_normal() != path || path.filename().empty()) return false;
  for (const auto& part : path)
    if (part == "." || part == "..") return false;
  return true;
}

bool Below(const fs::path& path, const fs::path& folder) {
  // Strictly below: every part of folder must start path and path needs at least one more part, so
  // a folder is not below itself, and "/opt/ab" is not below "/opt/a" because parts compare whole.
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && rest != path.end();
}

// Folders an installation may make: the prefix, folders between the root and the prefix, and
// folders above the outside files.
bool FolderInScope(const fs::path& dir, const ManifestScope& scope) {
  if (dir == scope.prefix || Below(dir, scope.prefix)) return true;
  // Outside the prefix, a folder must lie below the root and above something the installation
  // owns, e.g. /usr/local/bin above a program link.
  if (!Below(dir, scope.root)) return false;
  auto above = [&](const fs::path& file) { return Below(file, dir); };
  if (above(scope.prefix) || above(scope.store)) return true;
  for (const auto* set : {&scope.outsideFiles, &scope.outsideLinks})
    for (const auto& file : *set)
      if (above(file)) return true;
  return false;
}

}  // namespace

std::string ManifestText(const Manifest& manifest) {
  std::ostringstream text;
  text << kFormatLine << '\n' << "prefix " << manifest.prefix.string() << '\n';
  for (const auto& dir : manifest.dirs) text << "dir " << dir.string() << '\n';
  for (const auto& file : manifest.files) text << "file " << file.string() << '\n';
  for (const auto& link : manifest.links) text << "link " << link.string() << '\n';
  if (manifest.store) text << "store " << manifest.store->string() << '\n';
  return SealManifest(text.str());
}

std::string SealManifest(const std::string& body) { return body + kSumWord + Sha256Hex(body) + '\n'; }

ManifestCheck ParseManifest(const std::string& text, const ManifestScope& scope, Manifest& out) {
  out = {};
  const auto sumAt = text.rfind(kSumWord);
  if (text.rfind(std::string(kFormatLine) + '\n', 0) != 0) {
    // A list of another program, or not a list at all, says nothing we could trust.
    return {ManifestCheck::kForeign, "erste Zeile ist nicht \"" + std::string(kFormatLine) + "\""};
  }
  // The sum line must begin a line and hold exactly the digest and a newline after "sha256 "; the
  // 7 skips that word.
  if (sumAt == std::string::npos || (sumAt > 0 && text[sumAt - 1] != '\n') ||
      text.substr(sumAt + 7) != Sha256Hex(text.substr(0, sumAt)) + '\n')
    return {ManifestCheck::kDamaged, "Prüfsumme stimmt nicht"};
  std::istringstream lines(text.substr(0, sumAt));
  std::string line;
  // The format line was checked above and is skipped here.
  std::getline(lines, line);
  int number = 1;
  bool prefixSeen = false;
  while (std::getline(lines, line)) {
    ++number;
    const auto blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const fs::path path = blank == std::string::npos ? fs::path() : fs::path(line.substr(blank + 1));
    const std::string where = "Zeile " + std::to_string(number) + ": " + line;
    if (!Plain(path)) return {ManifestCheck::kDamaged, where};
    if (word == "prefix") {
      if (prefixSeen || path != scope.prefix) return {ManifestCheck::kForeign, where};
      out.prefix = path;
      prefixSeen = true;
      continue;
    }
    if (!prefixSeen) return {ManifestCheck::kDamaged, where};
    bool inScope = false;
    if (word == "dir") {
      inScope = FolderInScope(path, scope);
      out.dirs.push_back(path);
    } else if (word == "file") {
      // Files may lie anywhere below the prefix, links only at the exact listed places.
      inScope = Below(path, scope.prefix) || scope.outsideFiles.count(path);
      out.files.insert(path);
    } else if (word == "link") {
      inScope = scope.outsideLinks.count(path) > 0;
      out.links.insert(path);
    } else if (word == "store") {
      inScope = path == scope.store;
      out.store = path;
    } else {
      return {ManifestCheck::kDamaged, where};
    }
    if (!inScope) return {ManifestCheck::kForeign, where};
  }
  if (!prefixSeen) return {ManifestCheck::kDamaged, "keine Zeile \"prefix\""};
  return {};
}

}  // namespace ratimo::setup
