/*
 * Builds the wizard's settings from machine-wide registry values, each falling back to a built-in
 * default when it is absent or unusable. From them it derives the user agent, the server's service
 * addresses and the access test's login. Text values are accepted only when they are non-empty
 * strings of at most 259 characters; numbers read as 0 when missing.
 */
#include "check/core/wizard_settings.h"

#include <sys/stat.h>

#include "common/registry_keys.h"
#include "platform/paths.h"

namespace ratimo::check {
namespace {

constexpr const char* kDefaultTestUrl = "http://www.orvel.example/test/index.htm";
constexpr const char* kDefaultUpdateUrl = "http://www.orvel.example/test/zqupdate/zqupdate.ini";
constexpr std::size_t kMaxPath = 259;  // the registry's path values hold at most 260 with the terminator

// A value that is not a string, is empty or is longer than kMaxPath counts as missing, so the
// caller's default applies.
std::optional<std::string> Text(Registry& registry, const char* key, const char* name) {
  const auto value = registry.GetValue(RegRoot::HKLM, key, name);
  const auto text = value ? value->AsString() : std::nullopt;
  if (!text || text->empty() || text->size() > kMaxPath) return std::nullopt;
  return text;
}

// Missing or non-DWORD values read as 0.
std::uint32_t Number(Registry& registry, const char* key, const char* name) {
  const auto value = registry.GetValue(RegRoot::HKLM, key, name);
  return value ? value->AsDword().value_or(0) : 0;
}

}  // namespace

// The fixed product prefix followed by the version joined with dots: 3, 1 and 1234 give
// "3.1.1234".
std::string WizardSettings::UserAgent() const {
  return "Orvel Ratimo " + std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "." +
         std::to_string(build);
}

namespace {

// "http://host" of the test page's address.
std::string ServerOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  return url.substr(0, url.find('/', scheme == std::string::npos ? 0 : scheme + 3));
}

}  // namespace

std::string WizardSettings::DefaultLineConfigUrl() const {
  return ServerOf(testUrl) + "/orvelwebservice/zqorvelconfiguration.aspx";
}

std::string WizardSettings::DefaultReportUrl() const { return ServerOf(testUrl) + "/orvelwebservice/zqtestreport.aspx"; }

WizardSettings ReadWizardSettings(Registry& registry) {
  WizardSettings settings;
  settings.logFile = Text(registry, keys::kCheckConfiguration, "LogFile").value_or(UserDataDir() / "OrvelCheck.txt");
  settings.majorVersion = Number(registry, keys::kMain, "MajorVersion");
  settings.minorVersion = Number(registry, keys::kMain, "MinorVersion");
  settings.build = Number(registry, keys::kMain, "Build");
  settings.testUrl = Text(registry, keys::kMain, "TestUrl").value_or(kDefaultTestUrl);
  settings.updateUrl = Text(registry, keys::kMain, "UpdateUrl").value_or(kDefaultUpdateUrl);
  // A Provider of 0, or no Provider value, leaves providerMask empty rather than holding 0.
  if (const std::uint32_t provider = Number(registry, keys::kMain, "Provider")) settings.providerMask = provider;
  return settings;
}

LoginSettings AccessTestLogin(const WizardSettings& settings) {
  LoginSettings login{TestAccountA(), settings.testUrl, settings.updateUrl, settings.UserAgent(),
                      UserCacheDir() / "downloads"};
  // Creation errors are ignored. The owner-only mode 0700 is then set on every call, whether or
  // not the folder was just made.
  std::error_code ignored;
  std::filesystem::create_directories(login.downloadDir, ignored);
  ::chmod(login.downloadDir.c_str(), 0700);
  return login;
}

probe::session::Account TestAccountA() { return {"uze-jqerm/7t4o2z4w2k4w8g4s2z", "5c6d7e8f"}; }
probe::session::Account TestAccountB() { return {"ewb-uzyyvqxo/5p9w2d8u8l6z3z4j1z", "5c6d7e8f"}; }

}  // namespace ratimo::check
