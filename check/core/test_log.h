// The run's log: every line goes to the main result list and to the log file, the test report
// a user opens in an editor and the upload sends. The file is Windows-1252, one line per
// finding, flushed after every line so that a crash keeps what was found.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "check/core/log_line.h"

namespace ratimo::check {

class TestLog {
 public:
  using ListSink = std::function<void(const LogLine&)>;

  TestLog() = default;
  ~TestLog() { Close(); }
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

  // Where shown lines go: the main result list, and the dial-up device list for errors and
  // warnings of the dial-up checks (either may be unset).
  void SetMainList(ListSink sink) { mainList_ = std::move(sink); }
  void SetDeviceList(ListSink sink) { deviceList_ = std::move(sink); }
  // Sees the text of everything the file gets (UTF-8), also while no file is open: the batch
  // mode prints it.
  void SetFileEcho(std::function<void(const std::string&)> echo) { fileEcho_ = std::move(echo); }

  // Opens (and truncates) the file for a new run, closing the one before; created private to
  // the user, never through a symbolic link. False when it cannot be opened: lines then still
  // reach the lists.
  bool Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }

  // Splits at every "\n": the first piece with `kind`, the others as continuation lines. Lines
  // of the question catalogue go to the file only.
  void Log(LogKind kind, LogTarget target, std::string_view text);
  // Text written to the file as it stands (the catalogue's sections).
  void WriteRaw(std::string_view text);
  void Log(const Finding& finding, LogTarget target) { Log(finding.kind, target, finding.LogText()); }

  // Error lines since the main list was last cleared.
  int ErrorCount() const { return errorCount_; }
  void ResetErrorCount() { errorCount_ = 0; }

  // What the file holds from its start to the current position (the report to upload); none
  // when there is no file or it cannot be read.
  std::optional<std::string> Report() const;

 private:
  void LogOne(const LogLine& line);

  ListSink mainList_;
  ListSink deviceList_;
  std::function<void(const std::string&)> fileEcho_;
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  int errorCount_ = 0;
};

// One line as the log file shows it, in UTF-8 (on disk it is Windows-1252).
std::string ShownLine(const LogLine& line);

}  // namespace ratimo::check
