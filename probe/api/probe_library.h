// The library's one of everything: the timer thread, the adapter with PPPoE, the PPP engine,
// the TCP/IP stack on the PPP link and the HTTP test client on it. The exported C functions call
// the process-wide instance; tests make their own with a fake link and a virtual clock.
#pragma once
#include <mutex>
#include <string>

#include "lineprobe3.h"
#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/core/timers.h"
#include "probe/http/http_client.h"
#include "probe/ip/ip_stack.h"
#include "probe/ip/session_sender.h"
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
  // The IP test over the running PPP link; addresses in network byte order.
  int InitIp(const IpStack::Config& config) { return ip_.Init(config, ipSender_); }
  int DeinitIp() { return ip_.Deinit(); }
  // Documents go to the process's current folder, as the wizard expects.
  int DownloadUrl(const char* url, HttpStatusCallback callback, std::intptr_t context);
  int PostTestReport(const char* url, const char* prefixLine, const char* xmlBody, HttpStatusCallback callback,
                     std::intptr_t context);
  void HttpAbort() { http_.Abort(); }
  int SetUserAgent(const char* agent);
  std::string UserAgent() const;

  Timers& Deadlines() { return timers_; }
  PppEngine& Engine() { return engine_; }
  IpStack& Stack() { return ip_; }

 private:
  // The stack's datagrams leave as PPP protocol 0x0021 in the session.
  class EngineIpSender final : public IpSessionSender {
   public:
    explicit EngineIpSender(PppEngine& engine) : engine_(engine) {}
    int SendDatagram(std::span<const std::uint8_t> datagram) override { return engine_.SendIp(datagram); }

   private:
    PppEngine& engine_;
  };

  Timers timers_;
  rawether::LinkOpener opener_;
  PppoeLink pppoe_;
  PppEngine engine_;
  IpStack ip_;
  EngineIpSender ipSender_{engine_};
  http::HttpClient http_{ip_};
  mutable std::mutex agentMutex_;
  std::string userAgent_;
};

}  // namespace ratimo::probe
