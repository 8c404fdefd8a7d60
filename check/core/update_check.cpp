/*
 * Decides from a parsed update description whether a newer build is on offer for one of three
 * products, comparing it with builds read from the machine's registry. It then supplies what the
 * download needs: the program's file name, the release notes, the expected size for progress
 * lines, and an MD5 check of the downloaded bytes against the description's table. The offer's
 * section links these steps, because it names where the file name and the notes are looked up.
 * File names from the description must pass IsPlainFileName before they are used.
 */
#include "check/core/update_check.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "common/registry_keys.h"

namespace ratimo::check {
namespace {

constexpr const char* kAccessProgramKey = "SOFTWARE\\Kestrona\\Telvana Velnor";
constexpr std::uint64_t kDefaultUpdateSize = 6000000;

// A missing value, or one that is not a DWORD, gives build 0, which CheckForUpdate treats as not
// installed.
long BuildIn(Registry& registry, const char* key) {
  const auto value = registry.GetValue(RegRoot::HKLM, key, "Build");
  return value ? static_cast<long>(value->AsDword().value_or(0)) : 0;
}

// Maps the kind's number to its section in the description; any other number gives nullptr, and
// CheckForUpdate then returns none.
const char* SectionOf(int kind) {
  switch (kind) {
    case static_cast<int>(UpdateKind::Suite): return "Version";
    case static_cast<int>(UpdateKind::Wizard): return "TTVersion";
    case static_cast<int>(UpdateKind::AccessProgram): return "VersionPlus";
    default: return nullptr;
  }
}

}  // namespace

// Only the current user's hive is touched: both settings keys lose their NextUpdate value there.
void ClearNextUpdateMarks(Registry& registry) {
  for (const char* key : {"Software\\Kestrona\\Telvana Velnor\\Settings", "Software\\Kestrona\\Orvel Ratimo\\Settings"})
    registry.DeleteValue(RegRoot::HKCU, key, "NextUpdate");
}

// Both builds come from machine-wide keys: the suite's from the main key, the access program's
// from its own key.
InstalledBuilds ReadInstalledBuilds(Registry& registry) {
  return {BuildIn(registry, keys::kMain), BuildIn(registry, kAccessProgramKey)};
}

std::optional<UpdateOffer> CheckForUpdate(const UpdateDescription& description, int kind, const InstalledBuilds& builds) {
  const char* section = SectionOf(kind);
  if (!section) return std::nullopt;
  UpdateOffer offer;
  offer.section = section;
  offer.available = description.Integer(section, "Build", 0);
  offer.installed = kind == static_cast<int>(UpdateKind::Suite)    ? builds.suite
                    : kind == static_cast<int>(UpdateKind::Wizard) ? kWizardBuild
                                                                   : builds.accessProgram;
  // A build of 0 means not installed and is never offered. For example, the wizard alone (build
  // 21) is offered when the section's Build is 22 or more, but not when Build is missing and reads
  // 0.
  offer.offered = offer.installed != 0 && offer.installed < offer.available;
  return offer;
}

bool IsPlainFileName(const std::string& name) {
  // Leading-dot names are refused, which also covers "." and "..". Bytes of 0x80 and above pass,
  // because the test below casts to unsigned char before comparing.
  if (name.empty() || name == "." || name == ".." || name.front() == '.') return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::optional<std::string> UpdateFileName(const UpdateDescription& description, const std::string& section,
                                          long suiteBuild, std::size_t maxLength) {
  // With suite build 1234 the key is "Update1234". A missing or empty value falls back to the
  // plain "Update" key, and whichever name is taken must then pass the length and plain-name
  // tests.
  auto name = description.Value(section, "Update" + std::to_string(suiteBuild));
  if (!name || name->empty()) name = description.Value(section, "Update");
  if (!name || name->size() > maxLength || !IsPlainFileName(*name)) return std::nullopt;
  return name;
}

std::optional<std::string> UpdateNotes(const UpdateDescription& description, const std::string& section, long installed) {
  // Keyed by the compared product's installed build, so build 20 looks for "Notes20" before
  // "Notes". The value is a tag that names the notes block, not the notes themselves.
  auto tag = description.Value(section, "Notes" + std::to_string(installed));
  if (!tag || tag->empty()) tag = description.Value(section, "Notes");
  if (!tag || tag->empty()) return std::nullopt;
  return description.NotesBlock(*tag);
}

std::optional<std::string> FileMd5(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
  char block[64 * 1024];
  // A final short block makes read() fail but still sets gcount(), so it is hashed before the loop
  // ends on a zero count.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    if (EVP_DigestUpdate(context.get(), block, static_cast<std::size_t>(in.gcount())) != 1) return std::nullopt;
  // bad() separates a real read error from the normal end-of-file that stopped the loop.
  if (in.bad()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  // Each digest byte becomes two upper-case digits, high nibble first: 0xA7 gives "A7".
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

DigestCheck CheckUpdateDigest(const UpdateDescription& description, const std::string& fileName,
                              const std::filesystem::path& file) {
  const auto expected = description.Value("MD5HashTable", fileName);
  if (!expected || expected->empty()) return DigestCheck::NoEntry;
  const auto actual = FileMd5(file);
  if (!actual) return DigestCheck::Unreadable;
  // The comparison is exact, so a description digest written in lower-case hex counts as
  // Different.
  return *actual == *expected ? DigestCheck::Equal : DigestCheck::Different;
}

std::uint64_t ExpectedUpdateSize(const UpdateDescription& description, const std::string& fileName) {
  const long size = description.Integer("FileSize", fileName, 0);
  // A missing, zero or negative FileSize falls back to the default, which also keeps ProgressOf's
  // divisor above zero.
  return size > 0 ? static_cast<std::uint64_t>(size) : kDefaultUpdateSize;
}

DownloadProgress ProgressOf(std::uint64_t received, std::uint64_t expected) {
  DownloadProgress progress;
  // For example, 1500000 of 6000000 bytes gives 25. The value is capped at 100 when more arrives
  // than expected, and stays 0 when expected is 0.
  if (expected > 0) progress.percent = static_cast<int>(std::min<std::uint64_t>(received * 100 / expected, 100));
  // Sizes are shown in whole thousands of bytes, truncated: 1500000 of 6000000 reads "1500 von
  // 6000 KByte heruntergeladen".
  progress.text = std::to_string(received / 1000) + " von " + std::to_string(expected / 1000) + " KByte heruntergeladen";
  return progress;
}

}  // namespace ratimo::check
