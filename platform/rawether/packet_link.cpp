/*
 * Opens an AF_PACKET socket on one Ethernet interface and wraps it in PacketLink. The socket
 * carries a kernel filter that passes only the two PPPoE ethertypes addressed to the interface's
 * own address. OpenPacketLink checks the name, reads the hardware address and attaches the filter
 * before it binds. PacketLink sends frames directly and runs one receive thread, which polls the
 * socket and an eventfd, reads frames in batches with recvmmsg and hands each one to the sink.
 * While that thread hands on a batch, the thread-local handingOn marks the link, so sends made
 * from inside the sink are held and flushed after the batch. Carrier state is asked of rtnetlink
 * on every call.
 */
#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rawether/held_frames.h"
#include "platform/rawether/raw_link.h"

namespace ratimo::rawether {

namespace {

// The PPPoE Discovery and Session ethertypes, which the filter compares with the type field at
// offset 12.
constexpr std::uint16_t kPppoeDiscovery = 0x8863;
constexpr std::uint16_t kPppoeSession = 0x8864;
constexpr unsigned kLowerUp = 1u << 16;  // IFF_LOWER_UP of <linux/if.h>, which clashes with <net/if.h>

class PacketLink;
// The link whose received batch this thread is handing on: what it sends meanwhile is held.
thread_local const PacketLink* handingOn = nullptr;

// Owns one file descriptor and closes it on destruction; -1 means none. release() gives the
// descriptor up without closing it, and that is how OpenPacketLink passes the socket to
// PacketLink.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The name is copied without a terminator. The zeroed ifreq supplies one because every caller here
// has passed the name through ValidName first, which keeps it shorter than IFNAMSIZ.
ifreq RequestFor(const std::string& name) {
  ifreq request{};
  std::memcpy(request.ifr_name, name.data(), name.size());
  return request;
}

// The ethtool driver field need not be terminated, hence strnlen. A failed ioctl or an empty name
// gives kUnknownDescription, and a longer name is cut to kDescriptionSize - 1 = 79 bytes.
std::string DriverDescription(int fd, const std::string& name) {
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  ifreq request = RequestFor(name);
  request.ifr_data = reinterpret_cast<char*>(&info);
  if (::ioctl(fd, SIOCETHTOOL, &request) != 0) return kUnknownDescription;
  std::string driver(info.driver, strnlen(info.driver, sizeof info.driver));
  if (driver.empty()) return kUnknownDescription;
  return driver.substr(0, kDescriptionSize - 1);
}

// Accepts the two PPPoE ethertypes addressed to `mac`; everything else stays in the kernel.
std::array<sock_filter, 9> PppoeFilter(const MacAddress& mac) {
  // BPF_ABS loads read the frame in network byte order, so the destination address is compared as
  // a word of bytes 2..5 and a halfword of bytes 0..1. For 02:00:00:00:00:01, macHigh is
  // 0x00000001 and macLow is 0x0200.
  const std::uint32_t macHigh = std::uint32_t{mac[2]} << 24 | std::uint32_t{mac[3]} << 16 |
                                std::uint32_t{mac[4]} << 8 | mac[5];
  const std::uint32_t macLow = std::uint32_t{mac[0]} << 8 | mac[1];
  // Jump offsets count from the next instruction. Discovery skips the Session test and goes to the
  // word load, and any other type jumps 5 to the final reject. Either address mismatch also lands
  // on that reject, and a full match returns 0xFFFF, which keeps up to 65535 bytes.
  return {{
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPppoeDiscovery, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPppoeSession, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 2),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macHigh, 0, 3),
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macLow, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
      BPF_STMT(BPF_RET | BPF_K, 0),
  }};
}

// IFF_LOWER_UP lives beyond the 16 bits of SIOCGIFFLAGS; rtnetlink reports it.
Carrier LinkCarrier(int ifindex) {
  // Uses a fresh netlink socket per call; any failure on the way gives kUnknown.
  Fd sock(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (sock.get() < 0) return Carrier::kUnknown;
  struct {
    nlmsghdr header;
    ifinfomsg info;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  request.info.ifi_index = ifindex;
  if (::send(sock.get(), &request, sizeof request, 0) < 0) return Carrier::kUnknown;
  // Only one recv is made. Messages in it other than this link's RTM_NEWLINK, such as an error
  // reply, are skipped, and the result is then kUnknown.
  alignas(nlmsghdr) char answer[8192];
  const ssize_t got = ::recv(sock.get(), answer, sizeof answer, 0);
  if (got < 0) return Carrier::kUnknown;
  const auto size = static_cast<std::size_t>(got);
  for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
    const auto* h = reinterpret_cast<const nlmsghdr*>(answer + at);
    // A header shorter than itself, or one that runs past the received bytes, stops the walk, so
    // nothing is read beyond the buffer.
    if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at) break;
    at += NLMSG_ALIGN(h->nlmsg_len);
    if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) continue;
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
    if (info->ifi_index != ifindex) continue;
    // kLowerUp is bit 16 (0x10000) of ifi_flags.
    return (info->ifi_flags & kLowerUp) ? Carrier::kUp : Carrier::kDown;
  }
  return Carrier::kUnknown;
}

class PacketLink final : public IRawLink {
 public:
  PacketLink(int fd, int ifindex, MacAddress mac, std::string description)
      : socket_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), ifindex_(ifindex), mac_(mac),
        description_(std::move(description)), held_(fd) {}
  // Joins the receive thread before any member is destroyed, because that thread uses socket_,
  // wake_ and held_.
  ~PacketLink() override { StopReceiving(); }

  MacAddress Address() const override { return mac_; }
  std::string Description() const override { return description_; }
  Carrier CarrierState() const override { return LinkCarrier(ifindex_); }

  // From the receive thread while it hands on a batch: held, sent when the batch is handed on.
  bool Send(std::span<const std::uint8_t> frame) override {
    if (frame.size() > kMaxFrameSize) return false;
    // The test is per link: a send to this link from inside its own sink is held, while sends from
    // other threads or to other links go out at once.
    if (handingOn == this) return held_.Hold(frame);
    ssize_t sent;
    // A send interrupted by a signal is retried; success means one send accepted the whole frame.
    do {
      sent = ::send(socket_.get(), frame.data(), frame.size(), 0);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(frame.size());
  }

  OpenError StartReceiving(FrameSink sink) override {
    // While a thread runs, a second call reports success and drops its sink; the first sink stays
    // in use.
    if (receiver_.joinable()) return OpenError::kNone;
    // The eventfd is the only way to stop the thread, so without it no thread is started.
    if (wake_.get() < 0) return OpenError::kCannotReceive;
    try {
      receiver_ = std::thread([this, sink = std::move(sink)] { Receive(sink); });
    } catch (const std::system_error&) {
      return OpenError::kCannotReceive;
    }
    return OpenError::kNone;
  }

  void StopReceiving() override {
    if (!receiver_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    receiver_.join();
    std::uint64_t drained;
    // Drains the counter back to zero, so a later StartReceiving does not see a stale wake and
    // stop at once.
    [[maybe_unused]] const auto read = ::read(wake_.get(), &drained, sizeof drained);
  }

 private:
  // Takes what is waiting in batches of up to kBatch frames per system call: during a download
  // frames come in bursts, and where system calls are dear (a virtual machine that traps each
  // one) one call per frame limits the rate.
  void Receive(const FrameSink& sink) {
    constexpr unsigned kBatch = 32;
    // 32 buffers of 2048 bytes, 64 KiB in all, held on the heap by the vector. Each buffer is
    // larger than kMaxFrameSize, so every frame that is handed on fits whole.
    std::vector<std::array<std::uint8_t, 2048>> buffers(kBatch);
    std::array<iovec, kBatch> parts{};
    std::array<mmsghdr, kBatch> messages{};
    for (unsigned i = 0; i < kBatch; ++i) {
      parts[i] = {buffers[i].data(), buffers[i].size()};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake is checked first, so StopReceiving ends the thread even while frames are still
      // waiting.
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLERR | POLLNVAL)) return;
      for (;;) {
        // With MSG_DONTWAIT, an empty queue ends the inner loop with got <= 0 and returns to poll
        // instead of blocking.
        const int got = ::recvmmsg(socket_.get(), messages.data(), kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (got <= 0) break;
        handingOn = this;
        for (int i = 0; i < got; ++i) {
          // MSG_TRUNC: the frame's whole length, also of one longer than the buffer.
          const std::size_t length = messages[static_cast<std::size_t>(i)].msg_len;
          // Frames longer than kMaxFrameSize are dropped unseen, including any cut to 2048 bytes;
          // a msg_len of 1600 skips the frame.
          if (length <= kMaxFrameSize) sink(std::span<const std::uint8_t>(buffers[static_cast<std::size_t>(i)].data(), length));
        }
        handingOn = nullptr;
        // handingOn is cleared before this, so the held frames of this batch go out before the
        // next recvmmsg.
        held_.Flush();
        // A full batch of 32 may leave more frames queued, so another recvmmsg follows; a shorter
        // one means the queue was drained.
        if (static_cast<unsigned>(got) < kBatch) break;
      }
    }
  }

  Fd socket_;
  Fd wake_;
  int ifindex_;
  MacAddress mac_;
  std::string description_;
  HeldFrames held_;  // the receive thread's own
  std::thread receiver_;
};

// Leaves room for the terminator in ifr_name by allowing at most IFNAMSIZ - 1 bytes.
bool ValidName(const std::string& name) {
  return !name.empty() && name.size() < IFNAMSIZ && name.find('/') == std::string::npos;
}

// SIOCGIFHWADDR on any socket: the address, or why there is none.
OpenError HardwareAddress(int fd, const std::string& name, MacAddress& mac) {
  ifreq request = RequestFor(name);
  if (::ioctl(fd, SIOCGIFHWADDR, &request) != 0) return OpenError::kNoMacAddress;
  if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) return OpenError::kNotEthernet;
  std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
  // An all-zero address counts as none.
  if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; })) return OpenError::kNoMacAddress;
  return OpenError::kNone;
}

}  // namespace

std::optional<MacAddress> InterfaceAddress(const std::string& interfaceName) {
  if (!ValidName(interfaceName)) return std::nullopt;
  // An ordinary datagram socket is enough for SIOCGIFHWADDR, so this needs no CAP_NET_RAW.
  Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  MacAddress mac;
  if (sock.get() < 0 || HardwareAddress(sock.get(), interfaceName, mac) != OpenError::kNone) return std::nullopt;
  return mac;
}

OpenResult OpenPacketLink(const std::string& interfaceName) {
  if (!ValidName(interfaceName)) return {nullptr, OpenError::kNoSuchInterface};
  const int ifindex = static_cast<int>(::if_nametoindex(interfaceName.c_str()));
  if (ifindex == 0) return {nullptr, OpenError::kNoSuchInterface};

  // Protocol 0 receives nothing until the filter is in place and the socket is bound.
  Fd sock(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return {nullptr, OpenError::kCannotOpen};

  MacAddress mac;
  if (const OpenError error = HardwareAddress(sock.get(), interfaceName, mac); error != OpenError::kNone)
    return {nullptr, error};

  auto program = PppoeFilter(mac);
  sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
  const int one = 1;
  // A failure of either option closes the socket through Fd's destructor.
  if (::setsockopt(sock.get(), SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog) != 0 ||
      ::setsockopt(sock.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one) != 0)
    return {nullptr, OpenError::kCannotOpen};

  sockaddr_ll address{};
  address.sll_family = AF_PACKET;
  // From bind on, the interface's frames are queued, and each one passes the filter first.
  address.sll_protocol = htons(ETH_P_ALL);
  address.sll_ifindex = ifindex;
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return {nullptr, OpenError::kCannotOpen};

  std::string description = DriverDescription(sock.get(), interfaceName);
  // release() passes ownership to PacketLink; every earlier return closes the socket through
  // sock's destructor.
  return {std::make_unique<PacketLink>(sock.release(), ifindex, mac, std::move(description)), OpenError::kNone};
}

}  // namespace ratimo::rawether
