// Byte counters of one network interface, by interface index.
// Linux backend: rtnetlink RTM_GETLINK with IFLA_STATS64 (sysfs would show the host's view
// inside a network namespace).
#pragma once
#include <cstdint>
#include <optional>

namespace ratimo {

struct LinkCounters {
  std::uint64_t rxBytes = 0;
  std::uint64_t txBytes = 0;
};

class ILinkStats {
 public:
  virtual ~ILinkStats() = default;
  // nullopt when the interface does not exist (any more) or cannot be read.
  virtual std::optional<LinkCounters> Read(int ifIndex) = 0;
};

}  // namespace ratimo
