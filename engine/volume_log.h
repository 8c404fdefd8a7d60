// What the engine needs of the volume log: the finished connection records of the last
// twelve months, and the HTML pages made from them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "engine/connection_info.h"

namespace ratimo {

class IVolumeLog {
 public:
  virtual ~IVolumeLog() = default;

  // Sets the files up in `folder` (pages that are missing are written), then merges an
  // earlier version's data file found in `oldAppFolder` once. False: ErrorText() says why.
  virtual bool Open(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& oldAppFolder) = 0;
  // Adds a finished record (preview false) or shows a running one on the pages without
  // storing it (preview true); null rewrites the pages only. Records are added only while
  // enabled; a null record is handled even when disabled.
  virtual bool Add(const CConnectionInfo* record, bool preview) = 0;
  // Removes every record and rewrites the pages.
  virtual void Clear() = 0;
  // The single-connection page, the monthly page and the frame page, as UTF-8, in that
  // reading order; null pointers are skipped. False at the first page that cannot be read.
  virtual bool ReadPages(std::string* frame, std::string* month, std::string* day) = 0;

  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual const std::string& ErrorText() const = 0;
};

// The page file names the engine hands out with the pages.
inline constexpr const char* kMonthPageName = "RatmonM.htm";
inline constexpr const char* kDayPageName = "RatmonD.htm";

}  // namespace ratimo
