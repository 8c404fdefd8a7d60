/*
 * Sends and receives PPPoE frames on one interface through a raw packet socket. The constructor
 * binds the socket to the named interface for every protocol and reads that interface's MAC, which
 * send writes as the source of each frame. sendPadi broadcasts a request, sendPadr answers a
 * parsed offer at its source MAC, and receive polls until enough frames pass the caller's filter
 * or time runs out. Each received frame goes through parsePppoe, which yields tags for discovery
 * frames or the raw payload for session frames.
 */
#include "tests/rig/pppoe_client.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ratimo::rig {
namespace {

// Sizes in bytes: the Ethernet header, the PPPoE header, and each tag's type and length words.
constexpr std::size_t kEthHeader = 14;
constexpr std::size_t kPppoeHeader = 6;
constexpr std::size_t kTagHeader = 4;
constexpr Mac kBroadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + strerror(errno));
}

}  // namespace

// All values of the given type in frame order, duplicates kept; empty when the frame has no such
// tag.
std::vector<std::string> PppoeFrame::values(std::uint16_t type) const {
  std::vector<std::string> found;
  for (const auto& tag : tags)
    if (tag.type == type) found.push_back(tag.value);
  return found;
}

bool parsePppoe(const std::uint8_t* data, std::size_t size, PppoeFrame& frame) {
  if (size < kEthHeader + kPppoeHeader) return false;
  // Clears earlier contents, so tags never carry over from a frame parsed before.
  frame = {};
  std::memcpy(frame.source.data(), data + 6, 6);
  frame.etherType = be16(data + 12);
  if (frame.etherType != kEtherPppoeDiscovery && frame.etherType != kEtherPppoeSession) return false;
  const std::uint8_t* pppoe = data + kEthHeader;
  if (pppoe[0] != 0x11) return false;
  frame.code = pppoe[1];
  frame.session = be16(pppoe + 2);
  std::size_t length = be16(pppoe + 4);
  // The length field counts only the PPPoE payload, so bytes past it, such as Ethernet padding,
  // are ignored; a length beyond the received bytes rejects the frame.
  if (kEthHeader + kPppoeHeader + length > size) return false;
  const std::uint8_t* payload = pppoe + kPppoeHeader;
  if (frame.etherType == kEtherPppoeSession) {
    frame.payload.assign(reinterpret_cast<const char*>(payload), length);
    return true;
  }
  // Walks the tags one by one: a tag with a 3-byte value takes 4 + 3 = 7 bytes. Both checks
  // subtract from the remaining length, so no sum can wrap.
  for (std::size_t at = 0; at < length;) {
    if (length - at < kTagHeader) return false;
    std::size_t tagLength = be16(payload + at + 2);
    if (length - at - kTagHeader < tagLength) return false;
    frame.tags.push_back({be16(payload + at),
                          std::string(reinterpret_cast<const char*>(payload + at + kTagHeader), tagLength)});
    at += kTagHeader + tagLength;
  }
  return true;
}

PppoeClient::PppoeClient(const std::string& ifname) {
  ifindex_ = static_cast<int>(if_nametoindex(ifname.c_str()));
  if (ifindex_ == 0) throw systemError("no interface " + ifname);
  // ETH_P_ALL delivers frames of every type, so session frames reach receive as well as discovery
  // frames.
  fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
  if (fd_ < 0) throw systemError("raw socket");
  sockaddr_ll address{};
  address.sll_family = AF_PACKET;
  address.sll_protocol = htons(ETH_P_ALL);
  address.sll_ifindex = ifindex_;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    throw systemError("bind to " + ifname);
  }
  ifreq request{};
  // Copies at most IFNAMSIZ - 1 bytes, so the zeroed request keeps a terminating zero.
  std::strncpy(request.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  if (ioctl(fd_, SIOCGIFHWADDR, &request) != 0) {
    close(fd_);
    throw systemError("MAC of " + ifname);
  }
  std::memcpy(mac_.data(), request.ifr_hwaddr.sa_data, 6);
}

PppoeClient::~PppoeClient() { close(fd_); }

void PppoeClient::send(const Mac& to, std::uint8_t code, const std::vector<PppoeTag>& tags) {
  std::vector<std::uint8_t> frame(to.begin(), to.end());
  frame.insert(frame.end(), mac_.begin(), mac_.end());
  put16(frame, kEtherPppoeDiscovery);
  frame.push_back(0x11);
  frame.push_back(code);
  put16(frame, 0);
  // The length word is written as zero and patched once all tags are in.
  std::size_t lengthAt = frame.size();
  put16(frame, 0);
  for (const auto& tag : tags) {
    put16(frame, tag.type);
    put16(frame, static_cast<std::uint16_t>(tag.value.size()));
    frame.insert(frame.end(), tag.value.begin(), tag.value.end());
  }
  // For a PADI with an empty service name and "rig" as host tag, the tags take 4 + 7 = 11 bytes,
  // so 11 is stored.
  std::size_t length = frame.size() - lengthAt - 2;
  frame[lengthAt] = static_cast<std::uint8_t>(length >> 8);
  frame[lengthAt + 1] = static_cast<std::uint8_t>(length);
  if (::send(fd_, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size()))
    throw systemError("send PPPoE frame");
}

void PppoeClient::sendPadi(const std::string& service) {
  send(kBroadcast, kPadi, {{kTagServiceName, service}, {kTagHostUniq, "rig"}});
}

void PppoeClient::sendPadr(const PppoeFrame& offer) {
  auto services = offer.values(kTagServiceName);
  // Echoes the offer's first service name, or an empty one when it has none, plus every cookie it
  // carried.
  std::vector<PppoeTag> tags{{kTagServiceName, services.empty() ? "" : services.front()},
                             {kTagHostUniq, "rig"}};
  for (const auto& cookie : offer.values(kTagAcCookie)) tags.push_back({kTagAcCookie, cookie});
  send(offer.source, kPadr, tags);
}

std::vector<PppoeFrame> PppoeClient::receive(const std::function<bool(const PppoeFrame&)>& wanted,
                                             std::size_t count, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so repeated polls never extend the total wait.
  const auto deadline = Clock::now() + timeout;
  std::vector<PppoeFrame> frames;
  std::uint8_t buffer[2048];
  while (frames.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // On time-out the frames found so far are returned, possibly fewer than count.
    if (left.count() <= 0) break;
    pollfd pfd{fd_, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw systemError("poll raw socket");
    if (ready <= 0) continue;
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) throw systemError("receive raw frame");
    PppoeFrame frame;
    // The packet socket also sees frames this client sent; PACKET_OUTGOING marks them so they are
    // skipped.
    if (from.sll_pkttype == PACKET_OUTGOING || !parsePppoe(buffer, static_cast<std::size_t>(n), frame))
      continue;
    if (wanted(frame)) frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace ratimo::rig
