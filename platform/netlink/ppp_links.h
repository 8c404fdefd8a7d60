// The PPP links of this machine and their byte counters: what the dial-up counters add up.
#pragma once
#include <optional>
#include <vector>

#include "platform/link_stats.h"

namespace ratimo {

struct PppLinkReading {
  int ifIndex = 0;
  std::optional<LinkCounters> counters;  // nullopt when the link reports none
  // A link there now: up now. A link gone since the last listing (`gone`, with the counters it
  // had when it was deleted, its last word): it was up at some time.
  bool up = true;
  bool gone = false;
};

class IPppLinks {
 public:
  virtual ~IPppLinks() = default;
  // False when the kernel cannot do PPP at all.
  virtual bool Supported() = 0;
  // The PPP links deleted since the last call (first), then those there now; nullopt (with
  // `error`, an errno) when they cannot be listed.
  virtual std::optional<std::vector<PppLinkReading>> ReadLinks(int& error) = 0;
};

}  // namespace ratimo
