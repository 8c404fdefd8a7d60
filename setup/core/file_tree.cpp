/*
 * Places files by writing a hidden temporary beside the target and renaming it over the target, so
 * a failed copy leaves the target untouched. Folders are made parents first and recorded, entries
 * are removed without following links, and ListTree gives the relative, sorted listing of a staged
 * tree.
 */
#include "setup/core/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace ratimo::setup {
namespace {

namespace fs = std::filesystem;

// Closes its descriptor on scope exit, so every early return in CopyRegular releases both files.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string TemporaryName(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  // A random suffix below one billion; with O_EXCL at creation, a clash makes the copy fail
  // instead of overwriting.
  return "." + target.filename().string() + ".vrxinst-" + std::to_string(random() % 1000000000);
}

int CopyContent(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    // write may put fewer bytes than asked, so the rest of the block is written in a loop.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
  }
}

int CopyRegular(const fs::path& from, const fs::path& temporary, mode_t mode) {
  Fd in{::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  // Created 0600 and only given its final mode by fchmod after the content is written, then synced
  // before the rename.
  Fd out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return errno;
  if (int error = CopyContent(in.fd, out.fd)) return error;
  if (::fchmod(out.fd, mode) != 0 || ::fsync(out.fd) != 0) return errno;
  return 0;
}

}  // namespace

int MakeFolders(const fs::path& folder, std::vector<fs::path>& made) {
  // Appending a dummy name makes MissingFolders include folder itself, since it starts from the
  // parent.
  for (const auto& missing : MissingFolders(folder / "x")) {
    if (::mkdir(missing.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    if (::chmod(missing.c_str(), 0755) != 0) return errno;  // whatever the umask
    made.push_back(missing);
  }
  return 0;
}

int PlaceCopy(const fs::path& from, const fs::path& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return errno;
  const fs::path temporary = to.parent_path() / TemporaryName(to);
  int error = 0;
  if (S_ISLNK(info.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(from, ec);
    if (ec || ::symlink(target.c_str(), temporary.c_str()) != 0) error = ec ? ec.value() : errno;
  } else if (S_ISREG(info.st_mode)) {
    error = CopyRegular(from, temporary, (info.st_mode & S_IXUSR) ? 0755 : 0644);
  } else {
    return EINVAL;
  }
  if (!error && ::rename(temporary.c_str(), to.c_str()) != 0) error = errno;
  // Any failure, a failed rename included, removes the temporary so no hidden file stays behind.
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::vector<fs::path> ListTree(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const auto status = it->symlink_status();
    if (fs::is_regular_file(status) || fs::is_symlink(status))
      entries.push_back(it->path().lexically_relative(folder));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

int RemoveEntry(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::vector<fs::path> MissingFolders(const fs::path& path) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path folder = path.parent_path(); !folder.empty() && !fs::exists(fs::symlink_status(folder, ec));
       folder = folder.parent_path()) {
    missing.insert(missing.begin(), folder);
    // Stops at the root, whose parent_path is itself and would otherwise loop.
    if (folder == folder.root_path()) break;
  }
  return missing;
}

}  // namespace ratimo::setup
