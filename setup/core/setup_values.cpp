/*
 * Reads and writes setup's registry values through the Registry handed to SetupValues, and packs
 * or unpacks the Config word. Writes of several values go through one Transact, and deletions pass
 * through Tolerant so that something already gone is not a failure. CurrentSettings prefers the
 * Settings key's separate values over Config, and CheckVersion turns the installed version into
 * the preparation's verdict.
 */
#include "setup/core/setup_values.h"

#include "common/registry_keys.h"

namespace ratimo::setup {
namespace {

constexpr std::uint32_t kSymmetricBit = 0x1000;

std::optional<std::uint32_t> Dword(Registry& registry, const char* key, const char* name) {
  auto value = registry.GetValue(RegRoot::HKLM, key, name);
  return value ? value->AsDword() : std::nullopt;
}

// Deleting what is not there counts as done, so removing twice, or on a system that never had the
// value, succeeds.
RegStatus Tolerant(RegStatus status) { return status == REG_NOT_FOUND ? REG_OK : status; }

}  // namespace

SuiteVersion PackageVersion() { return {RATIMO_VERSION_MAJOR, RATIMO_VERSION_MINOR, RATIMO_BUILD}; }

std::uint32_t ConfigWord(const ConnectionSettings& settings, std::uint32_t stamp) {
  // Example: product 1, environment 2, symmetric and stamp 4 give 0x40000 | 0x1000 | 0x100 | 0x02
  // = 0x00041102; the product keeps 4 bits and the environment 8.
  return (stamp << 16) | (settings.symmetric ? kSymmetricBit : 0) | ((settings.product & 0xF) << 8) |
         (settings.environment & 0xFF);
}

ConnectionSettings FromConfigWord(std::uint32_t word) {
  // The stamp in the upper 16 bits is dropped: 0x00041102 gives back product 1, environment 2 and
  // symmetric.
  return {(word >> 8) & 0xF, word & 0xFF, (word & kSymmetricBit) != 0};
}

RegStatus SetupValues::SetSetupOk(bool ok) {
  return ok ? registry_.SetValue(RegRoot::HKLM, keys::kMain, "SetupOk", RegValue::Sz("1"))
            : Tolerant(registry_.DeleteValue(RegRoot::HKLM, keys::kMain, "SetupOk"));
}

bool SetupValues::Silent() {
  auto value = registry_.GetValue(RegRoot::HKLM, keys::kMain, "Silent");
  auto text = value ? value->AsString() : std::nullopt;
  return text && *text == "1";
}

RegStatus SetupValues::DeleteSilent() {
  return Tolerant(registry_.DeleteValue(RegRoot::HKLM, keys::kMain, "Silent"));
}

std::optional<std::string> SetupValues::AppPath() {
  auto value = registry_.GetValue(RegRoot::HKLM, keys::kMain, "AppPath");
  auto text = value ? value->AsString() : std::nullopt;
  // An empty AppPath counts as none, so it never names a folder.
  if (text && text->empty()) return std::nullopt;
  return text;
}

RegStatus SetupValues::SetAppPath(const std::string& folder) {
  return registry_.SetValue(RegRoot::HKLM, keys::kMain, "AppPath", RegValue::Sz(folder));
}

ConnectionSettings SetupValues::CurrentSettings() {
  if (auto lan = Dword(registry_, keys::kSettings, "LAN")) {
    ConnectionSettings settings;
    // LAN 0 is a single PC; a nonzero LAN gives 2 with a nonzero Router and 1 without, and a
    // missing Router counts as 0.
    settings.environment = *lan ? (Dword(registry_, keys::kSettings, "Router").value_or(0) ? 2 : 1) : 0;
    settings.product = Dword(registry_, keys::kSettings, "Product").value_or(0);
    settings.symmetric = Dword(registry_, keys::kSettings, "SDSL").value_or(0) != 0;
    return settings;
  }
  // Without LAN, a missing Config reads as 0, which decodes to product 0, environment 0 and not
  // symmetric.
  return FromConfigWord(Dword(registry_, keys::kMain, "Config").value_or(0));
}

RegStatus SetupValues::WriteConfig(const ConnectionSettings& settings) {
  return registry_.Transact(RegRoot::HKLM, [&](RegWriter& w) {
    // The stamp is the old word's upper half plus one, masked to 16 bits so that 0xFFFF wraps to
    // 0; with no Config yet the first stamp is 1.
    const std::uint32_t stamp = (Dword(registry_, keys::kMain, "Config").value_or(0) >> 16) + 1;
    return w.SetValue(RegRoot::HKLM, keys::kMain, "Config", RegValue::Dword(ConfigWord(settings, stamp & 0xFFFF)));
  });
}

std::optional<SuiteVersion> SetupValues::InstalledVersion() {
  if (!registry_.KeyExists(RegRoot::HKLM, keys::kMain)) return std::nullopt;
  return SuiteVersion{Dword(registry_, keys::kMain, "MajorVersion").value_or(0),
                      Dword(registry_, keys::kMain, "MinorVersion").value_or(0),
                      Dword(registry_, keys::kMain, "Build").value_or(0)};
}

RegStatus SetupValues::RecordInstallation(const SuiteVersion& version, const std::string& folder,
                                          const std::string& uninstallCommand) {
  return registry_.Transact(RegRoot::HKLM, [&](RegWriter& w) -> RegStatus {
    for (const auto& [name, number] : {std::pair{"MajorVersion", version.major}, {"MinorVersion", version.minor},
                                       {"Build", version.build}})
      if (RegStatus s = w.SetValue(RegRoot::HKLM, keys::kMain, name, RegValue::Dword(number)); s != REG_OK) return s;
    if (RegStatus s = w.SetValue(RegRoot::HKLM, keys::kMain, "AppPath", RegValue::Sz(folder)); s != REG_OK) return s;
    if (RegStatus s = w.SetValue(RegRoot::HKLM, kUninstallKey, "DisplayName", RegValue::Sz("Orvel Ratimo")); s != REG_OK)
      return s;
    return w.SetValue(RegRoot::HKLM, kUninstallKey, "UninstallString", RegValue::Sz(uninstallCommand));
  });
}

RegStatus SetupValues::RemoveAll() {
  // The machine's keys go first in one transaction; the user's keys below are deleted only while
  // every step so far succeeded, stopping at the first failure.
  RegStatus status = registry_.Transact(RegRoot::HKLM, [&](RegWriter& w) -> RegStatus {
    if (RegStatus s = Tolerant(w.DeleteKey(RegRoot::HKLM, kUninstallKey)); s != REG_OK) return s;
    return Tolerant(w.DeleteKey(RegRoot::HKLM, keys::kMain));
  });
  // The user's keys; a user file that does not exist is not made by looking.
  for (const char* key : {"Orvel Ratimo\\Settings", "Software\\Kestrona\\Orvel Ratimo"})
    if (status == REG_OK && registry_.KeyExists(RegRoot::HKCU, key))
      status = Tolerant(registry_.DeleteKey(RegRoot::HKCU, key));
  return status;
}

VersionVerdict CheckVersion(int requiredBuild, int packageBuild, const std::optional<SuiteVersion>& installed) {
  // With nothing installed, only a preparation that requires no build is a fresh install; one that
  // needs a build ends silently.
  if (!installed) return {requiredBuild == 0 ? VersionVerdict::kFresh : VersionVerdict::kEndSilently};
  const auto build = static_cast<long long>(installed->build);
  if (build < requiredBuild) return {VersionVerdict::kBuildMissing};
  // The build is widened so it compares with the int arguments without unsigned conversion;
  // installed 30 with required 20 updates for package 35 and is already installed for package 25.
  if (packageBuild >= build) return {VersionVerdict::kUpdate};
  return {VersionVerdict::kAlreadyInstalled};
}

}  // namespace ratimo::setup
