// Every link of the caller's network namespace, as one rtnetlink dump lists them.
#pragma once
#include <vector>

#include "platform/netlink/rtnl_messages.h"

namespace ratimo::netlink {

class ILinkDump {
 public:
  virtual ~ILinkDump() = default;
  // 0 or an errno.
  virtual int Dump(std::vector<LinkInfo>& links) = 0;
};

class RtnlLinkDump final : public ILinkDump {
 public:
  int Dump(std::vector<LinkInfo>& links) override;
};

}  // namespace ratimo::netlink
