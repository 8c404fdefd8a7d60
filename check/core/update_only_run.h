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
#include "common/update_description.h"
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
  // The hint for the compared product (the kind of the check).
  std::function<bool(int kind, const std::string& question, const std::string& notes)> accept;
  std::function<void(const std::string& message)> tell;                              // a note to the user
  std::function<void(const std::string& line)> progress;                             // download progress
  std::function<void(const std::filesystem::path& program)> open;                    // run the update
};

// 0 when no update was needed or the update program was started, 1 when the check or the
// download failed, 3 when the user declined.
int RunUpdateOnly(int kind, const WizardSettings& settings, Registry& registry, const UpdateOnlyHost& host);

// An accepted update, in both roads: the program's name from the description's `section` (at
// most `maxName` characters), fetched into `folder` from `baseUrl` and opened only when its
// digest matches the description's; a program without a digest or with another one is deleted.
// `overTheProbe` (the access test's road): a failed download is the test's log line, and a
// failed digest asks to repeat the test step. 0 when the program was opened, 1 when it could not
// be, 3 when the download was cancelled.
int FetchAndOpenUpdate(const UpdateDescription& description, const std::string& section, long suiteBuild,
                       const std::filesystem::path& folder, const std::string& baseUrl, std::size_t maxName,
                       const UpdateOnlyHost& host, bool overTheProbe);

// Where the update description lies for the update-only run.
std::filesystem::path UpdateDescriptionFile(const WizardSettings& settings);

}  // namespace ratimo::check
