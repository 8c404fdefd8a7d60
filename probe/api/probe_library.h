// The library's one of everything: the timer thread, the adapter with PPPoE, the PPP engine.
// The exported C functions call the process-wide instance; tests make their own with a fake
// link and a virtual clock.
#pragma once
#include <mutex>
#include <string>

#include "lineprobe3.h"
#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/core/timers.h"
#include "probe/ppp/engine.h"
#include "probe/pppoe/pppoe_link.h"

namespace ratimo::probe {

class ProbeLibrary {
 public:
  // With `timerThread` false the caller runs the deadlines (Deadlines().RunDue()).
  ProbeLibrary(const IClock& clock, rawether::LinkOpener opener, bool timerThread);
  ~ProbeLibrary();
  ProbeLibrary(const ProbeLibrary&) = delete;
  ProbeLibrary& operator=(const ProbeLibrary&) = delete;

  // On the machine's clock and AF_PACKET.
  static ProbeLibrary& Instance();

  int CheckInit(DiscoveryCallback callback, const char* adapter, char* description, std::uint32_t size);
  int CheckDeInit();
  int PadxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq);
  int PppInit(PppEventCallback callback) { return engine_.Init(callback); }
  int PppConfig(const PppConfigRequest* request) { return engine_.Config(request); }
  int PppRunTest(PadxRecord* record);
  int PppDeinit() { return engine_.Deinit(); }
  int SetUserAgent(const char* agent);
  std::string UserAgent() const;

  Timers& Deadlines() { return timers_; }
  PppEngine& Engine() { return engine_; }

 private:
  Timers timers_;
  rawether::LinkOpener opener_;
  PppoeLink pppoe_;
  PppEngine engine_;
  mutable std::mutex agentMutex_;
  std::string userAgent_;
};

}  // namespace ratimo::probe
