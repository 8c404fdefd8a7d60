// The update check's rules: where the description comes from, when the automatic check is
// due ("NextUpdate", a date-time as days since 30 December 1899 in local time), and what a
// downloaded description says against the installed build.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {

inline constexpr const char* kUpdateFileName = "zqupdate.ini";
// A description bigger than this is not one.
inline constexpr std::size_t kUpdateBodyLimit = 1 << 20;

// "UpdateUrl" with "%s" standing for the file name (or the whole address without it); by
// default the operator's update server.
std::string UpdateAddress(const MachineValues& machine);

// The description's file name: the address's last part when that is a plain file name, else
// "zqupdate.ini".
std::string UpdateFileName(const std::string& address);

// The local date-time of an instant as the day count (fraction = time of day); none for an instant
// the calendar cannot convert.
std::optional<double> DayCount(std::int64_t secondsSince1970);
// Due when nothing is stored, or when today (rounded up to whole days) is past the stored day.
bool UpdateDue(std::optional<double> next, double now);
// "NextUpdate" under the user's settings: 8 bytes, a little-endian double. A value of another
// size or that is no finite number reads as absent.
std::optional<double> LoadNextUpdate(Registry& registry);
bool SaveNextUpdate(Registry& registry, double dayCount);

struct UpdateFinding {
  bool valid = false;   // the description's checksum matched
  long build = 0;       // [Version] Build
  bool newer = false;   // more than the installed build
  std::string error;    // German, when not valid
};
UpdateFinding EvaluateUpdate(std::string_view body, std::uint32_t installedBuild);

// "URL '%s'\nHTTP Fehler %d, (%s)".
std::string HttpFailureText(const std::string& address, int status, const std::string& statusText);
// The box after a failed manual check, with the download's error text.
std::string DownloadFailedText(const std::string& error);

}  // namespace ratimo::ui
