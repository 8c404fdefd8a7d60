/*
 * Runs an HTTP/1.1 test server on kernel sockets inside a network namespace. The constructor opens
 * the listening socket inside the namespace and starts an acceptor thread. That thread gives each
 * accepted connection its own Serve thread, which answers requests in turn with a behaviour chosen
 * by the target. An eventfd, stop_, is polled beside every socket wait, so the destructor's single
 * write wakes every blocked thread before the joins. mutex_ guards the recorded targets and the
 * connection count, which the serving threads fill and the test reads.
 */
#include "tests/probe_ip/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace ratimo::probe::test {
namespace {

// Loops because send may write only part of the text. MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE. Returns false on an error or on a zero-byte send.
bool SendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Response(std::string_view status, std::string_view type, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace

// An empty body marks an unknown target, which Serve answers with 404. The image bodies include
// their target, so each stored file can be told apart.
std::string ScriptedServer::Body(const std::string& target) {
  if (target == "/trickle.bin") return "0123456789abcdef";
  if (target == "/chunked.htm") return "<html><img src=\"a.gif\"></html>";
  if (target == "/nolength.htm") return "<html><img src=\"b.gif\"></html>";
  if (target == "/a.gif" || target == "/b.gif" || target == "/abs.gif" || target == "/sub/x.gif") return "GIF89a" + target;
  if (target == "/loop1.htm") return "<a><img src=\"loop2.htm\"><img src=\"loop1.htm\"></a>";
  if (target == "/loop2.htm") return "<a><img src=\"loop1.htm\"></a>";
  if (target == "/names.htm")
    return "<img src=\"../secret.gif\"><img src=\"sub/x.gif\"><img src=\"/abs.gif\">"
           "<img src=\"a\r\nX-Injected: 1.gif\"><img src=\"http://other.test/z.gif\"><img src=\"sub/../../y.gif\">";
  return "";
}

ScriptedServer::ScriptedServer(const rig::Netns& ns, const char* address, std::uint16_t port) {
  {
    // Only the socket is made inside the namespace; it stays bound to that namespace after the
    // scope leaves it.
    auto in = ns.enter();
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  stop_ = eventfd(0, EFD_CLOEXEC);
  const int on = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listen_, 16) != 0) {
    close(listen_);
    close(stop_);
    throw std::runtime_error("scripted server cannot listen");
  }
  // The acceptor starts only after both descriptors are valid and listening.
  acceptor_ = std::thread(&ScriptedServer::Accept, this);
}

ScriptedServer::~ScriptedServer() {
  const std::uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  // The acceptor is joined first, so no thread is added to threads_ while they are being joined.
  acceptor_.join();
  for (auto& thread : threads_) thread.join();
  close(listen_);
  close(stop_);
}

std::vector<std::string> ScriptedServer::Targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

std::size_t ScriptedServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// True means only that no stop was signalled: a ready fd and a timeout look alike. This is why
// Wait(fd, 250) in Serve doubles as a 250 ms pause.
bool ScriptedServer::Wait(int fd, int timeoutMs) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_, POLLIN, 0}};
  poll(fds, 2, timeoutMs);
  return !(fds[1].revents & POLLIN);
}

void ScriptedServer::Accept() {
  while (Wait(listen_, -1)) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped, and the loop waits for the next connection.
    if (fd < 0) continue;
    // The lock covers connections_, which Connections reads from the test thread.
    std::lock_guard lock(mutex_);
    ++connections_;
    threads_.emplace_back(&ScriptedServer::Serve, this, fd);
  }
}

void ScriptedServer::Serve(int fd) {
  std::string input;
  char buffer[4096];
  for (;;) {
    std::size_t end;
    // Reads until a blank line ends the request header. Any bytes after it stay in input, so the
    // next request on the same connection is handled by the next loop pass.
    while ((end = input.find("\r\n\r\n")) == std::string::npos) {
      if (!Wait(fd, -1)) break;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      input.append(buffer, static_cast<std::size_t>(n));
    }
    // A stop, a close or an error before a complete header ends the connection.
    if (end == std::string::npos) break;
    const std::string line = input.substr(0, input.find("\r\n"));
    input.erase(0, end + 4);
    // The target lies between the first two spaces: "GET /a.gif HTTP/1.1" gives "/a.gif".
    const std::size_t a = line.find(' '), b = line.find(' ', a + 1);
    const std::string target = line.substr(a + 1, b - a - 1);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    const std::string body = Body(target);
    if (target == "/trickle.bin") {
      // Longer in all than the client's idle limit, but never idle that long.
      bool ok = SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n");
      // Sends the 16 bytes one at a time, each after a 250 ms pause, about 4 s in all. No single
      // gap reaches the test's 1500 ms idle limit. A stop or a failed send makes ok false and
      // skips the rest.
      for (char c : body) ok = ok && Wait(fd, 250) && SendAll(fd, std::string(1, c));
    } else if (target == "/stall.bin") {
      // Promises 1000 bytes but sends 100. It then only drains input until the peer closes or a
      // stop arrives, so the client never sees more data.
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 's'));
      while (Wait(fd, -1) && recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
      break;
    } else if (target == "/chunked.htm") {
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n");
      // Splits the 30-byte body into 7-byte chunks, four of size 7 and one of size 2, each
      // preceded by its hex size line. The zero chunk that follows ends the body.
      for (std::size_t at = 0; at < body.size(); at += 7) {
        const std::string piece = body.substr(at, 7);
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        SendAll(fd, size + piece + "\r\n");
      }
      SendAll(fd, "0\r\n\r\n");
    } else if (target == "/nolength.htm") {
      // Without a length, only the close after the break tells the client where the body ends.
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + body);
      break;
    } else if (body.empty()) {
      SendAll(fd, Response("404 Not Found", "text/html", "<html>missing</html>"));
    } else {
      SendAll(fd, Response("200 OK", target.ends_with(".htm") ? "text/html" : "image/gif", body));
    }
  }
  // Shuts down both directions before closing, so the peer sees the end of the connection.
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

}  // namespace ratimo::probe::test
