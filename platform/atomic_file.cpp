/*
 * Reads whole files and replaces a file by writing a hidden temporary beside it, then renaming the
 * temporary over the target. ReplaceFile creates the temporary with mkostemp, and WriteTemporary
 * sets its mode, writes every byte and, for durable saves, fsyncs it. Fd::Close then reports any
 * close error before the rename; for kDurable the folder is also fsynced so that the rename itself
 * persists. Temporaries are named ".<name>." plus six characters, which is how
 * RemoveStaleTemporaries recognises those left by an interrupted save. Fd closes its descriptor on
 * every early return.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ratimo {
namespace {

// Readable for the user interface, writable by the service only.
constexpr mode_t kFileMode = 0644;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so a failing close (delayed write error) is seen.
  int Close() {
    const int result = ::close(fd_);
    // Set to -1 so that the destructor does not close the descriptor a second time.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop goes on with the rest: for 100 bytes and
    // a return of 60, the next call writes the remaining 40. An EINTR return is retried.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int SyncFolder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  // The fsync on the folder is what makes the new directory entry from the rename survive a power
  // cut.
  if (::fsync(dir.get()) != 0) return errno;
  return dir.Close();
}

// ".<name>.XXXXXX" beside the file; mkostemp fills in the six characters.
std::string TemporaryPrefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".";
}
constexpr std::size_t kUniqueChars = 6;

int WriteTemporary(int fd, std::string_view bytes, Durability durability) {
  // mkostemp creates the file with mode 0600; the mode set here is the one the target has after
  // the rename.
  if (::fchmod(fd, kFileMode) != 0) return errno;
  if (int error = WriteAll(fd, bytes)) return error;
  if (durability == Durability::kDurable && ::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

FileRead ReadWholeFile(const std::filesystem::path& path) {
  FileRead result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    result.error = errno;
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    result.error = errno;
    return result;
  }
  // Directories, FIFOs and devices are all reported as EISDIR, so only regular files are read.
  if (!S_ISREG(info.st_mode)) {
    result.error = EISDIR;
    return result;
  }
  // The size is only a hint for reserve. The loop reads until end of file, so a file that grows or
  // shrinks in the meantime is read to its real end.
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      // On a read error the partial bytes are discarded, keeping the rule that `bytes` is the
      // whole file only when `error` is 0.
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, Durability durability) {
  // A bare file name has an empty parent, so "." is used for the temporary and for the folder
  // sync.
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::string temporary =
      (folder / (TemporaryPrefix(path) + std::string(kUniqueChars, 'X'))).string();
  // mkostemp rewrites the six X characters in the buffer, so `temporary` then holds the real name
  // used by rename and unlink.
  Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  int error = WriteTemporary(fd.get(), bytes, durability);
  // The first error wins: a close error is reported only when writing succeeded.
  if (int closed = fd.Close(); !error) error = closed;
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The new name is in place; a failing folder flush only weakens durability, but it is
  // still reported so that the caller does not claim a save it cannot vouch for.
  return durability == Durability::kDurable ? SyncFolder(folder) : 0;
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::string prefix = TemporaryPrefix(path);
  std::error_code error;
  std::filesystem::directory_iterator entry(path.parent_path(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code ignored;
    // A name must be exactly the prefix plus six characters and be a regular file; errors are
    // ignored so that one bad entry does not stop the scan.
    if (name.size() == prefix.size() + kUniqueChars && name.starts_with(prefix) &&
        entry->is_regular_file(ignored))
      std::filesystem::remove(entry->path(), ignored);
  }
}

}  // namespace ratimo
