// The volume log's pages as the service hands them out, written into the user's data folder
// for the browser: Windows-1252 text with CR LF line ends, each file written then renamed.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace ratimo::ui {

inline constexpr const char* kFramePageName = "Ratimo.htm";

struct HtmlPages {
  std::string frame;
  std::string monthName, month;
  std::string detailName, detail;
};

struct WrittenPages {
  // The frame page to open; none when it was empty or could not be written.
  std::optional<std::filesystem::path> frame;
  // German, one line per page that was left out or failed.
  std::string problems;
};

// A page name from the service is used only when it is a bare file name (no folder part,
// not "." or "..", not the frame page's own name).
bool IsBarePageName(const std::string& name);
WrittenPages WriteVolumePages(const std::filesystem::path& folder, const HtmlPages& pages);

}  // namespace ratimo::ui
