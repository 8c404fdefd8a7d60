/*
 * Dumps every link through a fresh rtnetlink socket on each call, returning the socket's open
 * error or the dump's errno.
 */
#include "platform/netlink/link_dump.h"

#include "platform/netlink/rtnl_socket.h"

namespace ratimo::netlink {

int RtnlLinkDump::Dump(std::vector<LinkInfo>& links) {
  RtnlSocket socket;
  if (socket.OpenError() != 0) return socket.OpenError();
  return socket.DumpLinks(links);
}

}  // namespace ratimo::netlink
