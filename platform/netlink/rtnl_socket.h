// A route netlink socket: link and address dumps, single link requests, and link events.
#pragma once
#include <functional>
#include <vector>

#include "platform/netlink/rtnl_messages.h"

namespace ratimo::netlink {

class RtnlSocket {
 public:
  // `groups`: the RTMGRP_* events to listen to; 0 for a socket that only makes requests.
  explicit RtnlSocket(unsigned groups = 0);
  ~RtnlSocket();
  RtnlSocket(const RtnlSocket&) = delete;
  RtnlSocket& operator=(const RtnlSocket&) = delete;

  // 0 when the socket opened, else its errno.
  int OpenError() const { return openError_; }
  int Fd() const { return fd_; }

  // Each returns 0 or an errno.
  int DumpLinks(std::vector<LinkInfo>& links);
  int DumpAddrs(std::vector<AddrInfo>& addrs);
  int DumpAddrs6(std::vector<Addr6Info>& addrs);
  // ENODEV when there is no such link.
  int GetLink(int index, LinkInfo& link);

  // Reads the events waiting now without blocking, each link event to `onLink` (deleted for
  // RTM_DELLINK). 0 when all were read; ENOBUFS when the kernel had to drop some.
  int ReadEvents(const std::function<void(const LinkInfo& link, bool deleted)>& onLink);
  // Reads and drops the events waiting now, for a caller that only needs to know that some
  // came. 0, or ENOBUFS when the kernel had to drop some.
  int DiscardEvents();

 private:
  using Visit = std::function<void(const nlmsghdr* message, std::size_t length)>;
  // Sends one request and hands each message of the reply to `visit`; `interrupted` tells that
  // the kernel's dump was inconsistent (links changed meanwhile).
  int Request(std::uint16_t type, std::uint16_t flags, const void* body, std::size_t size,
              const Visit& visit, bool& interrupted);
  // A whole dump, asked for again when it was interrupted.
  template <class Item, class Parse>
  int Dump(std::uint16_t type, const void* body, std::size_t size, Parse parse,
           std::vector<Item>& items);

  int fd_ = -1;
  int openError_ = 0;
  std::uint32_t sequence_ = 0;
};

}  // namespace ratimo::netlink
