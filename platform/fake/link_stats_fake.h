// Interface byte counters, and which interfaces are PPP links, as a test sets them.
#pragma once
#include <map>
#include <mutex>

#include "platform/link_stats.h"
#include "platform/netlink/ppp_links.h"

namespace ratimo::fake {

class FakeLinkStats final : public ILinkStats, public IPppLinks {
 public:
  std::optional<LinkCounters> Read(int ifIndex) override;
  bool Supported() override;
  std::optional<std::vector<PppLinkReading>> ReadLinks(int& error) override;

  // Creates or moves the counters of a link.
  void Set(int ifIndex, std::uint64_t rxBytes, std::uint64_t txBytes, bool ppp = false);
  // A link that exists but reports no counters.
  void SetWithoutCounters(int ifIndex, bool ppp = false);
  // The link stays but is no longer up (set again to bring it up).
  void SetDown(int ifIndex);
  // A PPP link's last counters are reported once more, as gone, by the next ReadLinks.
  void Remove(int ifIndex);
  // Every read fails with `error` (0: reads work again).
  void FailReads(int error);
  void SetSupported(bool supported);

 private:
  struct Link {
    std::optional<LinkCounters> counters;
    bool ppp = false;
    bool up = true;
    bool everUp = true;
  };
  std::mutex mutex_;
  std::map<int, Link> links_;
  std::vector<PppLinkReading> gone_;
  int failure_ = 0;
  bool supported_ = true;
};

}  // namespace ratimo::fake
