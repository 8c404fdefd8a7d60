// The line test behind the older probe library's three entry points: open one adapter at the
// frame level, send one PADI, take the first offer's AC name, release everything.
#pragma once
#include <cstdint>
#include <mutex>

#include "lineprobe3.h"
#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/core/timers.h"
#include "probe/pppoe/pppoe_link.h"

namespace ratimo::probe {

class LineCheck {
 public:
  LineCheck(const IClock& clock, rawether::LinkOpener opener);
  ~LineCheck();
  LineCheck(const LineCheck&) = delete;
  LineCheck& operator=(const LineCheck&) = delete;

  // On the machine's clock and AF_PACKET.
  static LineCheck& Instance();

  // 0 when the adapter is open; nonzero when it is unknown, not Ethernet, cannot be opened or
  // one is open already.
  int Init(const char* adapter);
  // 1 when an access concentrator offered; its AC name (or "") goes to `result`, terminated and
  // never longer than `size`. 0 otherwise, also when no adapter is open.
  int Test(char* result, std::uint32_t size);
  // 0 when an open adapter was released; nonzero when none was open.
  int DeInit();

 private:
  std::mutex mutex_;  // one call at a time
  Timers timers_;
  rawether::LinkOpener opener_;
  PppoeLink link_;
  // Where the receive thread writes the offers while a test waits.
  PadxRecord record_{};
};

}  // namespace ratimo::probe
