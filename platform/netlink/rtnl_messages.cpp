/*
 * Parses rtnetlink link and address messages into LinkInfo, AddrInfo and Addr6Info. Each parser
 * first checks the message type and that nlmsg_len fits both the fixed header and the received
 * length, then copies the header out with memcpy. It then walks the attributes through
 * ForEachAttribute, which bounds every attribute by the message. Unknown attributes are skipped,
 * and a malformed attribute ends the walk while what was read before it is kept.
 */
#include "platform/netlink/rtnl_messages.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <span>

namespace ratimo::netlink {
namespace {

// The attributes after a fixed header of `headerSize` bytes, each checked against the message.
template <class Visit>
bool ForEachAttribute(const nlmsghdr* message, std::size_t length, std::size_t headerSize,
                      Visit visit) {
  // The message must hold the fixed header and must not claim more bytes than were received.
  if (length < sizeof(nlmsghdr) || message->nlmsg_len < NLMSG_LENGTH(headerSize) ||
      message->nlmsg_len > length)
    return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message);
  // Attributes start after the netlink header and the fixed header, aligned to 4 bytes.
  std::size_t offset = NLMSG_LENGTH(headerSize);
  offset = NLMSG_ALIGN(offset);
  while (offset + sizeof(rtattr) <= message->nlmsg_len) {
    rtattr attribute;
    // The attribute header is copied out because the buffer need not be aligned for rtattr.
    std::memcpy(&attribute, bytes + offset, sizeof attribute);
    // A too-short or overlong attribute ends the walk. The attributes before it have been visited,
    // and true is still returned.
    if (attribute.rta_len < sizeof(rtattr) || offset + attribute.rta_len > message->nlmsg_len)
      break;
    // NLA_TYPE_MASK strips the nested and byte-order flag bits from the type.
    visit(attribute.rta_type & NLA_TYPE_MASK,
          std::span<const std::uint8_t>(bytes + offset + RTA_LENGTH(0),
                                        attribute.rta_len - RTA_LENGTH(0)));
    // The next attribute starts at the aligned length: one with rta_len 9 has a 5-byte payload,
    // and the next begins 12 bytes on.
    offset += RTA_ALIGN(attribute.rta_len);
  }
  return true;
}

std::string Text(std::span<const std::uint8_t> data) {
  std::string text(reinterpret_cast<const char*>(data.data()), data.size());
  // The text is cut at the first NUL; data without one is kept whole.
  if (auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return text;
}

// The fixed header of an RTM_NEWADDR message of `family`.
std::optional<ifaddrmsg> AddrHeader(const nlmsghdr* message, std::size_t length, int family) {
  // Only RTM_NEWADDR is accepted, so address deletions parse as nothing.
  if (length < sizeof(nlmsghdr) || message->nlmsg_type != RTM_NEWADDR ||
      message->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)) || message->nlmsg_len > length)
    return std::nullopt;
  ifaddrmsg header;
  std::memcpy(&header, NLMSG_DATA(message), sizeof header);
  // A header of the other family gives nullopt, which keeps the IPv4 and IPv6 parsers apart.
  if (header.ifa_family != family) return std::nullopt;
  return header;
}

}  // namespace

std::uint32_t PrefixToMask(unsigned prefixLength) {
  // Shifting a 32-bit value by 32 is undefined, so 0 is handled on its own.
  if (prefixLength == 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  // The mask is in host order: 24 gives 0xFFFFFF00 and 30 gives 0xFFFFFFFC.
  return ~std::uint32_t{0} << (32 - prefixLength);
}

std::optional<LinkInfo> ParseLink(const nlmsghdr* message, std::size_t length) {
  // Both new and deleted links are parsed; a deletion carries the link's last state.
  if (length < sizeof(nlmsghdr) ||
      (message->nlmsg_type != RTM_NEWLINK && message->nlmsg_type != RTM_DELLINK))
    return std::nullopt;
  if (message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)) || message->nlmsg_len > length)
    return std::nullopt;
  ifinfomsg header;
  std::memcpy(&header, NLMSG_DATA(message), sizeof header);
  LinkInfo link;
  // Index, type and flags come from the fixed header; everything else comes from attributes.
  link.index = header.ifi_index;
  link.type = header.ifi_type;
  link.flags = header.ifi_flags;
  std::optional<LinkCounters> counters32;
  // The result is not needed because the message was already checked above.
  ForEachAttribute(message, length, sizeof(ifinfomsg),
                   [&](unsigned type, std::span<const std::uint8_t> data) {
                     if (type == IFLA_IFNAME) {
                       link.name = Text(data);
                     } else if (type == IFLA_IFALIAS) {
                       link.alias = Text(data);
                     } else if (type == IFLA_PARENT_DEV_NAME) {
                       link.parentDevice = Text(data);
                     } else if (type == IFLA_STATS64 && data.size() >= sizeof(rtnl_link_stats64)) {
                       rtnl_link_stats64 stats;
                       std::memcpy(&stats, data.data(), sizeof stats);
                       link.counters = LinkCounters{stats.rx_bytes, stats.tx_bytes};
                     } else if (type == IFLA_STATS && data.size() >= sizeof(rtnl_link_stats)) {
                       rtnl_link_stats stats;
                       std::memcpy(&stats, data.data(), sizeof stats);
                       // The 32-bit counters are kept aside so IFLA_STATS64 wins whatever order
                       // the two attributes come in.
                       counters32 = LinkCounters{stats.rx_bytes, stats.tx_bytes};
                     }
                   });
  // The 32-bit counters are used only when no 64-bit ones came. With neither, counters stays
  // nullopt.
  if (!link.counters) link.counters = counters32;
  return link;
}

std::optional<AddrInfo> ParseAddr(const nlmsghdr* message, std::size_t length) {
  const auto fixed = AddrHeader(message, length, AF_INET);
  if (!fixed) return std::nullopt;
  const ifaddrmsg header = *fixed;
  AddrInfo addr;
  addr.index = static_cast<int>(header.ifa_index);
  // The mask comes from the prefix length in the header, in host order.
  addr.netmask = PrefixToMask(header.ifa_prefixlen);
  // This starts from the header's 8-bit flags; an IFA_FLAGS attribute replaces them with its full
  // 32 bits.
  std::uint32_t flags = header.ifa_flags;
  std::optional<std::uint32_t> local, address;
  ForEachAttribute(message, length, sizeof(ifaddrmsg),
                   [&](unsigned type, std::span<const std::uint8_t> data) {
                     std::uint32_t value;
                     if ((type == IFA_LOCAL || type == IFA_ADDRESS) && data.size() >= 4) {
                       // Address bytes arrive in network order, and ntohl turns them into host
                       // order to match the mask.
                       std::memcpy(&value, data.data(), 4);
                       (type == IFA_LOCAL ? local : address) = ntohl(value);
                     } else if (type == IFA_FLAGS && data.size() >= 4) {
                       std::memcpy(&flags, data.data(), 4);
                     }
                   });
  // On point-to-point links IFA_ADDRESS is the peer; IFA_LOCAL is always our own.
  if (local)
    addr.address = *local;
  else if (address)
    addr.address = *address;
  else
    return std::nullopt;
  // secondary reflects IFA_F_SECONDARY from whichever flags source was seen last.
  addr.secondary = (flags & IFA_F_SECONDARY) != 0;
  return addr;
}

std::optional<Addr6Info> ParseAddr6(const nlmsghdr* message, std::size_t length) {
  const auto fixed = AddrHeader(message, length, AF_INET6);
  // A prefix longer than 128 bits cannot belong to an IPv6 address, so such a message is refused.
  if (!fixed || fixed->ifa_prefixlen > 128) return std::nullopt;
  const ifaddrmsg header = *fixed;
  Addr6Info addr;
  addr.index = static_cast<int>(header.ifa_index);
  addr.prefixLength = header.ifa_prefixlen;
  bool found = false;
  ForEachAttribute(message, length, sizeof(ifaddrmsg),
                   [&](unsigned type, std::span<const std::uint8_t> data) {
                     // IFA_LOCAL, when there, is our own side of a point-to-point link.
                     if ((type == IFA_ADDRESS && !found) || type == IFA_LOCAL) {
                       // A payload shorter than addr.address is skipped.
                       if (data.size() < addr.address.size()) return;
                       std::memcpy(addr.address.data(), data.data(), addr.address.size());
                       // Once an address is found, a later IFA_ADDRESS cannot replace it, but an
                       // IFA_LOCAL always does, in either order.
                       found = true;
                     }
                   });
  // With neither attribute present, there is no address.
  if (!found) return std::nullopt;
  return addr;
}

}  // namespace ratimo::netlink
