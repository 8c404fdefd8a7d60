// The update-only run ("/u"): the update description the user interface left in the user's
// download folder is checked, a newer build is offered, the update program is downloaded into
// that folder, and it is opened only when its digest matches the description's.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "check/core/wizard_settings.h"
#include "platform/registry/registry.h"

namespace ratimo::check {

// One download into a file, made by the program's HTTP client. It returns once the file is
// closed: its one final status.
struct UpdateFetchResult {
  bool ok = false;      // a status of 200 and at least one byte
  bool cancelled = false;
  std::string error;    // the client's reason; empty for a status other than 200
};
class IUpdateFetcher {
 public:
  virtual ~IUpdateFetcher() = default;
  virtual UpdateFetchResult Fetch(const std::string& url, const std::filesystem::path& file,
                                  const std::function<void(std::uint64_t received)>& progress) = 0;
};

struct UpdateOnlyHost {
  IUpdateFetcher& fetcher;
  std::function<bool(const std::string& question, const std::string& notes)> accept;  // the hint
  std::function<void(const std::string& message)> tell;                              // a note to the user
  std::function<void(const std::string& line)> progress;                             // download progress
  std::function<void(const std::filesystem::path& program)> open;                    // run the update
};

// 0 when no update was needed or the update program was started, 1 when the check or the
// download failed, 3 when the user declined.
int RunUpdateOnly(int kind, const WizardSettings& settings, Registry& registry, const UpdateOnlyHost& host);

// Where the update description lies for the update-only run.
std::filesystem::path UpdateDescriptionFile(const WizardSettings& settings);

}  // namespace ratimo::check
