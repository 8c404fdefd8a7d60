// The dial-up counters on Linux: all PPP links' byte counters added up, as rates, as exact
// 64-bit totals, and as 32-bit totals that wrap the way the counter interface has them.
#pragma once
#include <map>
#include <optional>

#include "engine/counter_source.h"
#include "platform/clock.h"
#include "platform/netlink/ppp_links.h"

namespace ratimo {

class CDialupCounters final : public CCounterSource {
 public:
  CDialupCounters(IPppLinks& links, const IClock& clock) : links_(links), clock_(clock) {}

  bool Collect() override;
  std::int32_t Value(int counterId) override;
  // The sums of every link's deltas: they never go back. None before the first reading.
  std::optional<Totals> ExactTotals() override;

 private:
  struct Link {
    LinkCounters counters;  // the last reading
    bool everUp = false;
    bool ended = false;   // it was up and has gone down: what it counts now is no connection's
    bool missed = false;  // absent from the last listing without its deletion being reported
  };
  // What a link carried in one direction since its last reading (`known`, none for a new link).
  std::uint64_t Delta(const Link* known, const LinkCounters& now, bool rx) const;

  IPppLinks& links_;
  const IClock& clock_;
  // Each link's last reading. A link that goes away adds what it carried up to its end when
  // its deletion is reported with its counters; otherwise it simply stops adding.
  std::map<int, Link> last_;
  std::optional<std::int64_t> lastMs_;
  std::uint64_t rxTotal_ = 0;
  std::uint64_t txTotal_ = 0;
  std::int32_t rxRate_ = 0;
  std::int32_t txRate_ = 0;
};

// Set-up for modes 1 and 3: 1 without kernel PPP, 2 when the links cannot be listed, 3 (with
// the text and the source) when a PPP link reports no counters.
DialupSetup SetUpLinuxDialupCounters(IPppLinks& links, const IClock& clock);

}  // namespace ratimo
