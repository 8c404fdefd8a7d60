/*
 * Sends the state text as one datagram to the Unix socket named in NOTIFY_SOCKET, opening and
 * closing a socket on each call.
 */
#include "service/program/service_manager_notice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace ratimo {

bool NotifyServiceManager(const char* state) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || (path[0] != '/' && path[0] != '@')) return false;
  const bool abstract = path[0] == '@';  // named without a file; the name has no end byte
  // A path socket counts its terminating zero in the address length and an abstract one does not;
  // for example, "/run/n" gives 7 and "@n" gives 2, while "@" alone gives 1 and is rejected.
  const std::size_t length = std::strlen(path) + (abstract ? 0 : 1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (length < 2 || length > sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path, length);
  // The leading '@' becomes the zero byte that marks an abstract name.
  if (abstract) address.sun_path[0] = '\0';
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::size_t bytes = std::strlen(state);
  const bool sent = ::sendto(fd, state, bytes, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), size) ==
                    static_cast<ssize_t>(bytes);
  ::close(fd);
  return sent;
}

}  // namespace ratimo
