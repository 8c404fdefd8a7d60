/*
 * Performs a blocking HTTP/1.0 GET to port 80 of a dotted IPv4 address and reports the status line
 * and how many body bytes followed the header. HttpSocket ties the socket's lifetime to an
 * optional HttpCancel: it records the descriptor under the canceller's mutex when it opens the
 * socket and clears it before closing. This lets Cancel on another thread shut down only a socket
 * that is still open. A cancel that came before the socket existed is honoured at once by shutting
 * the new socket down.
 */
#include "tests/dialup/http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ratimo::dialup {

// Shutting down instead of closing wakes a blocked connect, send or recv with a failure or end of
// stream, while HttpSocket still owns and closes the descriptor.
void HttpCancel::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

// The download's socket, made known to its canceller for as long as it is open.
class HttpSocket {
 public:
  explicit HttpSocket(HttpCancel* cancel) : cancel_(cancel) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!cancel_ || fd_ < 0) return;
    std::lock_guard lock(cancel_->mutex_);
    if (cancel_->cancelled_) shutdown(fd_, SHUT_RDWR);
    cancel_->fd_ = fd_;
  }
  ~HttpSocket() {
    if (fd_ < 0) return;
    if (cancel_) {
      std::lock_guard lock(cancel_->mutex_);
      // The descriptor is cleared under the lock before close, so Cancel cannot shut down a number
      // the system has already reused.
      cancel_->fd_ = -1;
    }
    close(fd_);
  }
  HttpSocket(const HttpSocket&) = delete;
  HttpSocket& operator=(const HttpSocket&) = delete;
  int Fd() const { return fd_; }

 private:
  HttpCancel* cancel_;
  int fd_ = -1;
};

HttpResult HttpGet(const std::string& ipv4, const std::string& path, HttpCancel* cancel) {
  HttpResult result;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(80);
  if (inet_pton(AF_INET, ipv4.c_str(), &peer.sin_addr) != 1) {
    result.error = "bad address " + ipv4;
    return result;
  }
  const HttpSocket owned(cancel);
  const int fd = owned.Fd();
  // A link that goes silent ends the download (connect included) instead of blocking the
  // program for good.
  const timeval patience{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  // The time-outs above also bound connect, so a silent peer fails here with a timeout errno
  // instead of hanging.
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    result.error = std::string("connect: ") + strerror(errno);
    return result;
  }
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + ipv4 + "\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    result.error = std::string("send: ") + strerror(errno);
    return result;
  }
  std::string head;
  bool inBody = false;
  char buffer[16384];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = std::string("recv: ") + strerror(errno);
      break;
    }
    if (got == 0) break;
    if (inBody) {
      result.bodyBytes += static_cast<std::uint64_t>(got);
      continue;
    }
    head.append(buffer, static_cast<std::size_t>(got));
    if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
      inBody = true;
      // Bytes already past the blank line count as body, e.g. a 100-byte head with "\r\n\r\n" at
      // 60 gives 100 - 60 - 4 = 36.
      result.bodyBytes = head.size() - end - 4;
      result.statusLine = head.substr(0, head.find("\r\n"));
    }
  }
  // A stream that closes before the header ends fails even though recv reported no error.
  if (result.error.empty() && !inBody) result.error = "no complete answer";
  return result;
}

}  // namespace ratimo::dialup
