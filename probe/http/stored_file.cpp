#include "probe/http/stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace ratimo::probe::http {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

// Closes a folder descriptor of the walk and keeps the errno of what failed before.
void CloseKeepingErrno(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  close(fd);
  errno = saved;
}

}  // namespace

bool IsPlainRelativePath(std::string_view path) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

int CreateBelow(int folder, std::string_view path) {
  if (!IsPlainRelativePath(path)) {
    errno = EINVAL;
    return -1;
  }
  int at = folder;
  int walked = -1;  // the descriptor of the folder reached so far, owned here
  std::size_t start = 0;
  for (std::size_t slash; (slash = path.find('/', start)) != std::string_view::npos; start = slash + 1) {
    const std::string name(path.substr(start, slash - start));
    if (mkdirat(at, name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      CloseKeepingErrno(walked);
      return -1;
    }
    // O_NOFOLLOW: a symbolic link planted in the folder never leads the walk elsewhere.
    const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    CloseKeepingErrno(walked);
    if (next < 0) return -1;
    at = walked = next;
  }
  const std::string name(path.substr(start));
  const int file = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  CloseKeepingErrno(walked);
  return file;
}

}  // namespace ratimo::probe::http
