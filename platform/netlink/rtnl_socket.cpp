/*
 * Talks to the kernel's route netlink family. The constructor opens and binds the socket. Request
 * sends one numbered message and walks the reply datagrams. Dump repeats a whole Request while the
 * kernel marks the dump as interrupted. DumpLinks, DumpAddrs, DumpAddrs6 and GetLink supply the
 * request body and the parser. ReadEvents instead drains multicast datagrams already queued on a
 * socket opened with groups. sequence_ is shared by every request on one socket, so reply messages
 * carrying another number are skipped.
 */
#include "platform/netlink/rtnl_socket.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ratimo::netlink {
namespace {

// One recv reads at most this many bytes of one datagram.
constexpr std::size_t kBufferSize = 64 * 1024;
// A dump that the kernel interrupted (a link changed meanwhile) is asked for again this often.
constexpr int kDumpAttempts = 3;

}  // namespace

RtnlSocket::RtnlSocket(unsigned groups) {
  // A socket with groups is non-blocking, so ReadEvents returns once the queue is empty; a
  // request-only socket blocks, bounded by the timeout set below.
  fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | (groups ? SOCK_NONBLOCK : 0), NETLINK_ROUTE);
  if (fd_ < 0) {
    openError_ = errno;
    return;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = groups;
  // nl_pid stays 0, so the kernel picks the port id; nl_groups subscribes to the multicast groups.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    openError_ = errno;
    close(fd_);
    fd_ = -1;
    return;
  }
  if (!groups) {
    // A reply that never comes must not hang the caller.
    timeval timeout{3, 0};
    // recv then fails with EAGAIN after 3 s, which Request reports as ETIMEDOUT.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  int strict = 1;
  // Its failure is ignored; the socket is used either way.
  setsockopt(fd_, SOL_NETLINK, NETLINK_GET_STRICT_CHK, &strict, sizeof strict);
}

RtnlSocket::~RtnlSocket() {
  if (fd_ >= 0) close(fd_);
}

template <class Item, class Parse>
int RtnlSocket::Dump(std::uint16_t type, const void* body, std::size_t size, Parse parse,
                     std::vector<Item>& items) {
  // Each attempt fills a fresh vector, so a partial or interrupted list never reaches `items`, and
  // an error leaves `items` untouched. With kDumpAttempts 3, a third interrupted attempt (attempt
  // 2, 2 + 1 == 3) is accepted as it is.
  for (int attempt = 0;; ++attempt) {
    std::vector<Item> found;
    bool interrupted = false;
    const int error = Request(type, NLM_F_DUMP, body, size,
                              [&](const nlmsghdr* message, std::size_t length) {
                                if (auto item = parse(message, length)) found.push_back(*item);
                              }, interrupted);
    if (error) return error;
    if (!interrupted || attempt + 1 == kDumpAttempts) {
      items = std::move(found);
      return 0;
    }
  }
}

int RtnlSocket::Request(std::uint16_t type, std::uint16_t flags, const void* body,
                            std::size_t size, const Visit& visit, bool& interrupted) {
  if (fd_ < 0) return openError_;
  // NLMSG_SPACE pads the body to netlink alignment, and the vector zero-fills the padding; only
  // nlmsg_len bytes are sent.
  std::vector<std::uint8_t> request(NLMSG_SPACE(size));
  auto* header = reinterpret_cast<nlmsghdr*>(request.data());
  header->nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(size));
  header->nlmsg_type = type;
  header->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
  // Each request gets the next number, and the reply filter below matches on it.
  header->nlmsg_seq = ++sequence_;
  std::memcpy(NLMSG_DATA(header), body, size);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd_, request.data(), header->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) < 0)
    return errno;

  // A dump's reply spans many datagrams and ends at NLMSG_DONE; otherwise the first message that
  // is not an error ends the call.
  const bool dump = (flags & NLM_F_DUMP) == NLM_F_DUMP;
  std::vector<std::uint8_t> buffer(kBufferSize);
  for (;;) {
    const ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // EAGAIN comes from the receive timeout, or from an empty queue on a non-blocking socket.
      return errno == EAGAIN ? ETIMEDOUT : errno;
    }
    std::size_t left = static_cast<std::size_t>(got);
    for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
         NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_seq != sequence_) continue;  // a late answer to an earlier request
      // Checked before the NLMSG_DONE test, so the flag also counts when it arrives on the final
      // DONE.
      if (message->nlmsg_flags & NLM_F_DUMP_INTR) interrupted = true;
      if (message->nlmsg_type == NLMSG_DONE) return 0;
      if (message->nlmsg_type == NLMSG_ERROR) {
        if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EPROTO;
        nlmsgerr error;
        std::memcpy(&error, NLMSG_DATA(message), sizeof error);
        // The kernel stores a negative errno; negating it gives the caller's errno, or 0 when the
        // message carries none.
        return -error.error;
      }
      visit(message, left);
      // In a non-dump request, if this first message is not a link message, ParseLink yields
      // nullopt and GetLink returns EPROTO.
      if (!dump) return 0;
    }
  }
}

int RtnlSocket::DumpLinks(std::vector<LinkInfo>& links) {
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  return Dump(RTM_GETLINK, &body, sizeof body, ParseLink, links);
}

int RtnlSocket::DumpAddrs(std::vector<AddrInfo>& addrs) {
  ifaddrmsg body{};
  body.ifa_family = AF_INET;
  return Dump(RTM_GETADDR, &body, sizeof body, ParseAddr, addrs);
}

int RtnlSocket::DumpAddrs6(std::vector<Addr6Info>& addrs) {
  ifaddrmsg body{};
  body.ifa_family = AF_INET6;
  return Dump(RTM_GETADDR, &body, sizeof body, ParseAddr6, addrs);
}

int RtnlSocket::GetLink(int index, LinkInfo& link) {
  // Kernel link indexes are positive, so the kernel is not asked for these.
  if (index <= 0) return ENODEV;
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  body.ifi_index = index;
  std::optional<LinkInfo> found;
  bool interrupted = false;
  const int error = Request(RTM_GETLINK, 0, &body, sizeof body,
                            [&](const nlmsghdr* message, std::size_t length) {
                              found = ParseLink(message, length);
                            }, interrupted);
  if (error) return error;
  if (!found) return EPROTO;
  link = *found;
  return 0;
}

int RtnlSocket::DiscardEvents() {
  // Reading still drains the queue and still reports ENOBUFS or any other errno.
  return ReadEvents([](const LinkInfo&, bool) {});
}

int RtnlSocket::ReadEvents(const std::function<void(const LinkInfo&, bool)>& onLink) {
  if (fd_ < 0) return openError_;
  std::vector<std::uint8_t> buffer(kBufferSize);
  for (;;) {
    const ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // EAGAIN means the queue is empty; any other errno, ENOBUFS included, is passed back.
      return errno == EAGAIN ? 0 : errno;
    }
    std::size_t left = static_cast<std::size_t>(got);
    for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
         NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
      // No sequence filter applies here. Address and other messages make ParseLink return nullopt
      // and are skipped.
      if (auto link = ParseLink(message, left)) onLink(*link, message->nlmsg_type == RTM_DELLINK);
    }
  }
}

}  // namespace ratimo::netlink
