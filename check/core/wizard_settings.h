// What the wizard reads from the machine's registry at start: where its log goes, the
// installed suite's version (its user agent) and the addresses of the test page and the update
// information. Missing values keep their defaults without a word.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "check/core/login_run.h"
#include "platform/registry/registry.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {

struct WizardSettings {
  std::filesystem::path logFile;  // the user's own data folder unless the registry names one
  std::uint32_t majorVersion = 0, minorVersion = 0, build = 0;
  std::string testUrl;
  std::string updateUrl;
  std::optional<std::uint32_t> providerMask;

  std::string UserAgent() const;
  // The function server's services (on the test page's server) when the update information
  // names none.
  std::string DefaultLineConfigUrl() const;
  std::string DefaultReportUrl() const;
};

WizardSettings ReadWizardSettings(Registry& registry);

// The access test's login: test account A, the addresses and the user agent of `settings`,
// and the user's private download folder (made when missing, readable by the user alone).
LoginSettings AccessTestLogin(const WizardSettings& settings);

// The built-in test accounts: A for the access test's login, B for the line configuration
// query and the report upload.
probe::session::Account TestAccountA();
probe::session::Account TestAccountB();

}  // namespace ratimo::check
