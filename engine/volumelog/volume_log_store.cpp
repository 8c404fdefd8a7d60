#include "engine/volumelog/volume_log_store.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>
#include <tuple>

#include "engine/volumelog/expiry.h"
#include "engine/volumelog/month_totals.h"
#include "engine/volumelog/pages.h"
#include "platform/atomic_file.h"

namespace ratimo {
namespace {

namespace fs = std::filesystem;

bool Missing(const fs::path& path) {
  std::error_code ignored;
  return !fs::exists(fs::symlink_status(path, ignored));
}

fs::path ExecutableFolder() {
  std::error_code ignored;
  return fs::read_symlink("/proc/self/exe", ignored).parent_path();
}

// Every stored field of a record: two records with equal keys are the same record.
using RecordKey = std::tuple<std::int64_t, std::int64_t, std::uint64_t, std::uint64_t, std::string>;

RecordKey KeyOf(const CConnectionInfo& r) {
  return {r.start, r.duration, r.rxBytes, r.txBytes, r.name};
}

}  // namespace

CVolumeLog::CVolumeLog(IClock& clock, PageLocale locale)
    : clock_(clock), locale_(std::move(locale)) {}

bool CVolumeLog::Open(const fs::path& folder, const std::optional<fs::path>& oldAppFolder) {
  std::lock_guard lock(mutex_);
  errorText_.clear();
  const fs::path dir = folder.empty() ? ExecutableFolder() : folder;
  std::error_code created;
  fs::create_directories(dir, created);
  if (created) {
    errorText_ = locale_.SystemMessage(created.value());
    return false;
  }
  files_ = Files{dir / kDataFileName, dir / kFramePageName, dir / kDayPageName,
                 dir / kMonthPageName};
  for (const fs::path* file : {&files_->data, &files_->frame, &files_->day, &files_->month})
    RemoveStaleTemporaries(*file);

  bool ok = true;
  if (Missing(files_->frame)) ok = WritePage(files_->frame, FramePage()) && ok;
  if (Missing(files_->day)) ok = WritePage(files_->day, DayPage({}, locale_)) && ok;
  if (Missing(files_->month)) {
    const auto page = MonthPage(MonthTotals{}, clock_.WallSeconds(), locale_);
    ok = (page ? WritePage(files_->month, *page) : (SetFileError(EINVAL, files_->month), false)) &&
         ok;
  }
  if (ok && oldAppFolder) MergeOldDataFile(*oldAppFolder);
  return ok;
}

bool CVolumeLog::Add(const CConnectionInfo& record) {
  std::lock_guard lock(mutex_);
  errorText_.clear();
  return !enabled_ || Update(&record, false);
}

bool CVolumeLog::Preview(const CConnectionInfo& record) {
  std::lock_guard lock(mutex_);
  errorText_.clear();
  return !enabled_ || Update(&record, true);
}

bool CVolumeLog::RewritePages() {
  std::lock_guard lock(mutex_);
  errorText_.clear();
  return Update(nullptr, false);
}

bool CVolumeLog::Update(const CConnectionInfo* record, bool preview) {
  if (!RequireOpen()) return false;
  const bool dataExisted = !Missing(files_->data);
  std::optional<RecordList> records = Load();
  if (!records) return false;

  const std::int64_t cutoff = ExpiryCutoff(clock_.WallSeconds());
  bool appended = false;
  if (record && record->rxBytes + record->txBytes != 0 && record->start >= cutoff) {
    CConnectionInfo stored = *record;
    stored.name = StoredName(stored.name);
    records->push_back(std::move(stored));
    appended = true;
  }
  const bool expired = DropExpired(*records, cutoff) > 0;

  const bool pagesWritten = WritePages(*records);
  // A preview shows the running record without storing it: take back only what was added.
  if (appended && preview) records->pop_back();

  const bool changed = expired || (appended && !preview) || !dataExisted;
  const bool saved = !changed || Save(*records);
  return pagesWritten && saved;
}

void CVolumeLog::Clear() {
  std::lock_guard lock(mutex_);
  errorText_.clear();
  if (!RequireOpen()) return;
  // Pages that showed an empty log over records still stored would mislead.
  if (!Save({})) return;
  WritePage(files_->frame, FramePage());
  WritePages({});
}

bool CVolumeLog::ReadPages(std::string* frame, std::string* month, std::string* day) {
  std::lock_guard lock(mutex_);
  if (!RequireOpen()) return false;
  const std::pair<std::string*, const fs::path*> reads[] = {
      {day, &files_->day}, {month, &files_->month}, {frame, &files_->frame}};
  for (const auto& [out, path] : reads) {
    if (!out) continue;
    FileRead read = ReadWholeFile(*path);
    if (read.error) {
      SetFileError(read.error, *path);
      return false;
    }
    *out = PageFromDisk(read.bytes);
  }
  return true;
}

bool CVolumeLog::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void CVolumeLog::SetEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

std::string CVolumeLog::ErrorText() const {
  std::lock_guard lock(mutex_);
  return errorText_;
}

// Only a data file that does not exist reads as an empty log. Anything else fails, so the
// next save cannot replace a year of records with nothing; a file that does not decode is
// first copied aside for whoever repairs it.
std::optional<RecordList> CVolumeLog::Load() {
  FileRead read = ReadWholeFile(files_->data);
  if (read.error == ENOENT) return RecordList{};
  if (read.error) {
    SetFileError(read.error, files_->data);
    return std::nullopt;
  }
  auto decoded = DecodeRecords(read.bytes);
  if (auto* cause = std::get_if<ArchiveErrorCause>(&decoded)) {
    fs::path copy = files_->data;
    copy += kDamagedCopySuffix;
    ReplaceFile(copy, read.bytes, Durability::kDurable);
    SetArchiveError(*cause, files_->data);
    return std::nullopt;
  }
  return std::move(std::get<RecordList>(decoded));
}

bool CVolumeLog::Save(const RecordList& records) {
  if (int error = ReplaceFile(files_->data, EncodeRecords(records), Durability::kDurable)) {
    SetFileError(error, files_->data);
    return false;
  }
  return true;
}

bool CVolumeLog::WritePage(const fs::path& path, const std::string& text) {
  // Pages are made again from the data file at every change and every read.
  if (int error = ReplaceFile(path, PageToDisk(text), Durability::kReplaceOnly)) {
    SetFileError(error, path);
    return false;
  }
  return true;
}

bool CVolumeLog::WritePages(const RecordList& records) {
  bool ok = true;
  if (Missing(files_->frame)) ok = WritePage(files_->frame, FramePage()) && ok;
  ok = WritePage(files_->day, DayPage(records, locale_)) && ok;

  MonthTotals totals;
  for (const CConnectionInfo& record : records) totals.Add(record);
  if (auto page = MonthPage(totals, clock_.WallSeconds(), locale_)) {
    ok = WritePage(files_->month, *page) && ok;
  } else {
    SetFileError(EINVAL, files_->month);
    ok = false;
  }
  return ok;
}

// The earlier version kept its records in "RatmonD.dat" in its program folder. They are
// taken over once, ahead of the log's own records and in their file order; the old file
// becomes "RatmonD.bak" only after the merged log is safely saved. Records the log holds
// already (an interrupted earlier merge) are not taken twice.
void CVolumeLog::MergeOldDataFile(const fs::path& oldAppFolder) {
  const fs::path oldFile = oldAppFolder / kOldDataFileName;
  if (Missing(oldFile)) return;
  FileRead read = ReadWholeFile(oldFile);
  if (read.error) {
    SetFileError(read.error, oldFile);
    return;
  }
  auto decoded = DecodeRecords(read.bytes);
  if (auto* cause = std::get_if<ArchiveErrorCause>(&decoded)) {
    SetArchiveError(*cause, oldFile);
    return;
  }
  const RecordList& oldRecords = std::get<RecordList>(decoded);
  if (oldRecords.empty()) return;

  std::optional<RecordList> own = Load();
  if (!own) return;
  RecordList merged;
  merged.reserve(oldRecords.size() + own->size());
  std::set<RecordKey> present;
  for (const CConnectionInfo& record : *own) present.insert(KeyOf(record));
  for (const CConnectionInfo& record : oldRecords)
    if (!present.contains(KeyOf(record))) merged.push_back(record);
  const bool taken = !merged.empty();
  merged.insert(merged.end(), own->begin(), own->end());
  if (taken && !Save(merged)) return;

  const fs::path backup = oldAppFolder / kOldDataBackupName;
  if (std::rename(oldFile.c_str(), backup.c_str()) != 0) SetFileError(errno, oldFile);
}

bool CVolumeLog::RequireOpen() {
  if (files_) return true;
  errorText_ = FileErrorText(FileErrorCause::kGeneric, {});
  return false;
}

void CVolumeLog::SetFileError(int error, const fs::path& file) {
  errorText_ = FileErrorText(FileErrorFromErrno(error), file);
}

void CVolumeLog::SetArchiveError(ArchiveErrorCause cause, const fs::path& file) {
  errorText_ = ArchiveErrorText(cause, file);
}

}  // namespace ratimo
