// Setup's values in the main key and the uninstall entry, and the version rules of a
// preparation.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace ratimo::setup {

inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORVRAT";

struct SuiteVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};

// This program's own version.
SuiteVersion PackageVersion();

// Product 0-2, environment 0-2, symmetric line (Orvel Business only).
struct ConnectionSettings {
  std::uint32_t product = 0;
  std::uint32_t environment = 0;
  bool symmetric = false;
};

// The word as written: environment, product, symmetric bit and `stamp` in the upper 16 bits.
std::uint32_t ConfigWord(const ConnectionSettings& settings, std::uint32_t stamp);
// The settings a word carries.
ConnectionSettings FromConfigWord(std::uint32_t word);

class SetupValues {
 public:
  explicit SetupValues(Registry& registry) : registry_(registry) {}

  RegStatus SetSetupOk(bool ok);
  bool Silent();
  RegStatus DeleteSilent();
  std::optional<std::string> AppPath();
  RegStatus SetAppPath(const std::string& folder);
  // The current settings: the Settings key's `LAN`, `Router`, `SDSL`, `Product` when `LAN` is
  // there, else the `Config` word.
  ConnectionSettings CurrentSettings();
  // Writes `Config` with its stamp one above the last one.
  RegStatus WriteConfig(const ConnectionSettings& settings);
  // `Build`, `MajorVersion`, `MinorVersion`; nullopt without the main key.
  std::optional<SuiteVersion> InstalledVersion();
  // The version values, `AppPath` and the uninstall entry of a completed installation.
  RegStatus RecordInstallation(const SuiteVersion& version, const std::string& folder,
                               const std::string& uninstallCommand);
  // Removes the uninstall entry, the main key and the user's keys.
  RegStatus RemoveAll();

 private:
  Registry& registry_;
};

// What a preparation does after its version check ("/p%d,%d": required build a, package build b).
struct VersionVerdict {
  enum Kind { kFresh, kUpdate, kEndSilently, kBuildMissing, kAlreadyInstalled } kind = kFresh;
};
VersionVerdict CheckVersion(int requiredBuild, int packageBuild, const std::optional<SuiteVersion>& installed);

}  // namespace ratimo::setup
