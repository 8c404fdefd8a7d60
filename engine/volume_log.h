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
  // Stores a finished record and writes the pages; nothing while disabled.
  virtual bool Add(const CConnectionInfo& record) = 0;
  // Shows a running record on the pages without storing it; nothing while disabled.
  virtual bool Preview(const CConnectionInfo& record) = 0;
  // Writes the pages from the stored records, also while disabled.
  virtual bool RewritePages() = 0;
  // Removes every record and rewrites the pages.
  virtual void Clear() = 0;
  // The single-connection page, the monthly page and the frame page, as UTF-8, in that
  // reading order; null pointers are skipped. False at the first page that cannot be read.
  virtual bool ReadPages(std::string* frame, std::string* month, std::string* day) = 0;

  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // A copy: the text may change on another thread once it is read.
  virtual std::string ErrorText() const = 0;
};

// The page file names the engine hands out with the pages.
inline constexpr const char* kMonthPageName = "RatmonM.htm";
inline constexpr const char* kDayPageName = "RatmonD.htm";

}  // namespace ratimo
