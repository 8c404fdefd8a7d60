// The volume log on disk: the data file "Ratmon.dat" with the finished connection records
// of the last twelve months, and the pages "Frame.htm", "RatmonD.htm" and "RatmonM.htm"
// made from it after every change. Every file is replaced atomically; a data file that
// cannot be read is never taken for an empty log.
#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "engine/volume_log.h"
#include "engine/volumelog/file_error.h"
#include "engine/volumelog/page_locale.h"
#include "engine/volumelog/record_file.h"
#include "platform/clock.h"

namespace ratimo {

inline constexpr const char* kDataFileName = "Ratmon.dat";
inline constexpr const char* kFramePageName = "Frame.htm";
inline constexpr const char* kOldDataFileName = "RatmonD.dat";
inline constexpr const char* kOldDataBackupName = "RatmonD.bak";
// Where a data file that does not decode is copied before anything else touches it.
inline constexpr const char* kDamagedCopySuffix = ".defekt";

class CVolumeLog final : public IVolumeLog {
 public:
  explicit CVolumeLog(IClock& clock, PageLocale locale = PageLocale::ForPages());

  bool Open(const std::filesystem::path& folder,
            const std::optional<std::filesystem::path>& oldAppFolder) override;
  bool Add(const CConnectionInfo& record) override;
  bool Preview(const CConnectionInfo& record) override;
  bool RewritePages() override;
  void Clear() override;
  bool ReadPages(std::string* frame, std::string* month, std::string* day) override;

  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  std::string ErrorText() const override;

 private:
  struct Files {
    std::filesystem::path data, frame, day, month;
  };

  // False (with the error text set) before a successful Open.
  bool RequireOpen();
  // Drops expired records, adds `record` (kept in the data file unless `preview`) and writes
  // the pages; null only rewrites them. Under the lock.
  bool Update(const CConnectionInfo* record, bool preview);
  std::optional<RecordList> Load();
  bool Save(const RecordList& records);
  bool WritePage(const std::filesystem::path& path, const std::string& text);
  bool WritePages(const RecordList& records);
  void MergeOldDataFile(const std::filesystem::path& oldAppFolder);
  void SetFileError(int error, const std::filesystem::path& file);
  void SetArchiveError(ArchiveErrorCause cause, const std::filesystem::path& file);

  IClock& clock_;
  const PageLocale locale_;
  mutable std::mutex mutex_;
  std::optional<Files> files_;
  bool enabled_ = false;
  std::string errorText_;
};

}  // namespace ratimo
