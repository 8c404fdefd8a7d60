// The addresses and networks of one interface now, for the statistics filter.
#pragma once
#include <optional>

#include "platform/capture/statistics_filter.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo::capture {

// The interface's IPv4 addresses and its IPv6 addresses other than link-local ones, each with
// its network; nullopt (with `error`, an errno) when they cannot be listed.
std::optional<AdapterAddresses> ReadAdapterAddresses(netlink::RtnlSocket& socket, int ifIndex,
                                                     int& error);

}  // namespace ratimo::capture
