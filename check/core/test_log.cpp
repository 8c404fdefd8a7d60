/*
 * Writes the run's log lines. Log splits text at line breaks. LogOne counts errors and passes
 * shown lines to the main and device lists. WriteRaw echoes the UTF-8 text, then writes it
 * converted to Windows-1252 and flushes. Report reads the file back from offset 0 up to the
 * current position for the upload.
 */
#include "check/core/test_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/cp1252.h"

namespace ratimo::check {
namespace {

// Prefixes of the kinds that have one, nine characters each.
const char* Prefix(LogKind kind) {
  switch (kind) {
    case LogKind::Ok: return "OK     : ";
    case LogKind::Warning: return "Warnung: ";
    case LogKind::Error: return "Fehler : ";
    case LogKind::Info: return "Info   : ";
    case LogKind::Header: return "\n         ";
    case LogKind::Continuation: return "         ";
    default: return "";
  }
}

// A coded line ("T1001: ...") has its colon as the sixth character and needs no indent.
bool Coded(std::string_view text) { return text.size() > 5 && text[5] == ':'; }

}  // namespace

std::string ShownLine(const LogLine& line) {
  std::string text = Prefix(line.kind);
  // Lines without a code get seven more spaces, so their text lines up after a code such as
  // "T1001: ", which is seven characters with its space.
  if (!Coded(line.text)) text += "       ";
  text += line.text;
  text += '\n';
  // The header prefix starts with a line break. A header therefore shows as a blank line, the
  // indented title and a rule of 78 '='.
  if (line.kind == LogKind::Header) text += std::string(78, '=') + "\n";
  return text;
}


bool TestLog::Open(const std::filesystem::path& path) {
  Close();
  path_ = path;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // O_NOFOLLOW refuses a symbolic link as the last path component. O_TRUNC empties a previous log,
  // and mode 0600 applies only when the file is created.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "w+");
  // When fdopen fails, the descriptor is closed here. On success it belongs to file_, and fclose
  // in Close releases it.
  if (!file_) ::close(fd);
  return file_ != nullptr;
}

void TestLog::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void TestLog::Log(LogKind kind, LogTarget target, std::string_view text) {
  std::size_t start = 0;
  for (LogKind pieceKind = kind;; pieceKind = LogKind::Continuation) {
    const std::size_t end = text.find('\n', start);
    // For the last piece end is npos, which substr treats as "to the end". For example, "a\nb"
    // gives "a" with kind, then "b" as Continuation. A trailing "\n" adds an empty continuation
    // line.
    LogOne({pieceKind, target, std::string(text.substr(start, end == std::string_view::npos ? end : end - start))});
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

void TestLog::LogOne(const LogLine& line) {
  if (line.kind == LogKind::Error) ++errorCount_;
  // FileOnly lines and catalogue lines still reach the file, but no list sees them.
  if (line.kind != LogKind::FileOnly && line.target != LogTarget::Catalogue) {
    if (mainList_) mainList_(line);
    if (deviceList_ && line.target == LogTarget::DialUp &&
        (line.kind == LogKind::Warning || line.kind == LogKind::Error))
      deviceList_(line);
  }
  WriteRaw(ShownLine(line));
}

void TestLog::WriteRaw(std::string_view text) {
  if (fileEcho_) fileEcho_(std::string(text));
  if (!file_) return;
  const std::string bytes = Utf8ToCp1252(text);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  std::fflush(file_);
}

std::optional<std::string> TestLog::Report() const {
  if (!file_) return std::nullopt;
  // ftell gives the write position, which after the sequential writes equals the length written.
  // pread reads from offset 0 without moving that position, so later lines still append.
  const long end = std::ftell(file_);
  if (end < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(end), '\0');
  // An empty file gives an empty report without any read. A short read gives no report.
  const ssize_t got = bytes.empty() ? 0 : ::pread(::fileno(file_), bytes.data(), bytes.size(), 0);
  if (got != static_cast<ssize_t>(bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace ratimo::check
