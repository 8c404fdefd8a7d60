// Turns the link events of PPP links into dial-up events: a link coming up is a connection, a
// link going down or away after being up is a disconnection, and a link deleted without ever
// having been up is a failed dial (announced as a disconnection, as a failed dial is).
#pragma once
#include <map>
#include <optional>

#include "platform/netlink/rtnl_messages.h"
#include "platform/ras.h"

namespace ratimo {

bool IsPppLink(const netlink::LinkInfo& link);
// A PPP link is a connection while it is up.
bool IsLinkUp(const netlink::LinkInfo& link);

class PppLinkTracker {
 public:
  // A link that is there when watching begins.
  void Known(const netlink::LinkInfo& link);
  // One link event; the dial-up event it makes, if any.
  std::optional<IRasNotifier::Event> Track(const netlink::LinkInfo& link, bool deleted);

 private:
  struct State {
    bool up = false;
    bool everUp = false;
  };
  std::map<int, State> states_;
};

}  // namespace ratimo
