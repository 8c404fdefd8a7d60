// The notice to the service manager: the datagram arrives at the socket NOTIFY_SOCKET names,
// a file's path or an abstract name; without a usable name nothing is sent.
#include "service/program/service_manager_notice.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ratimo {
namespace {

// A datagram socket bound to `name` (a path, or "@..." for an abstract name).
int Listen(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, name.size());
  if (name[0] == '@') address.sun_path[0] = '\0';
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '@' ? 0 : 1));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Received(int fd) {
  char text[64];
  const ssize_t n = recv(fd, text, sizeof text, 0);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

TEST(ServiceManagerNotice, ArrivesAtThePathOrTheAbstractName) {
  const std::string tag = std::to_string(getpid());
  const std::string path = (std::filesystem::temp_directory_path() / ("notify-" + tag)).string();
  for (const std::string& name : {path, "@ratimo-notify-" + tag}) {
    const int fd = Listen(name);
    ASSERT_GE(fd, 0) << name;
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
    EXPECT_TRUE(NotifyServiceManager("READY=1")) << name;
    EXPECT_EQ(Received(fd), "READY=1") << name;
    EXPECT_TRUE(NotifyServiceManager("STOPPING=1")) << name;
    EXPECT_EQ(Received(fd), "STOPPING=1") << name;
    close(fd);
  }
  std::filesystem::remove(path);
  unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceManagerNotice, NothingIsSentWithoutAUsableName) {
  const std::string tooLong = "/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x');
  for (const char* name : {static_cast<const char*>(nullptr), "", "relative/socket", "@", tooLong.c_str(),
                           "/nonexistent/notify-socket"}) {
    if (name) setenv("NOTIFY_SOCKET", name, 1);
    else unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(NotifyServiceManager("READY=1")) << (name ? name : "(unset)");
  }
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace ratimo
