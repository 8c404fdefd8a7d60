// The exported C functions of liblineprobe3.so.
#include "lineprobe3.h"

#include "probe/api/probe_library.h"

using ratimo::probe::ProbeLibrary;

namespace {
// Results of the IP test calls while the probe has no TCP/IP stack over the PPP link.
constexpr int kTimerThreadNotStarted = 0;
constexpr int kBadUrl = 87;
constexpr int kNotStarted = 14;
}  // namespace

extern "C" {

int DSL2CheckInit(DiscoveryCallback callback, const char* adapter, char* description, uint32_t size) {
  return ProbeLibrary::Instance().CheckInit(callback, adapter, description, size);
}

int DSL2CheckDeInit(void) { return ProbeLibrary::Instance().CheckDeInit(); }

int DSL2PADxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq) {
  return ProbeLibrary::Instance().PadxTest(record, code, serviceName, hostUniq);
}

int PPPInit(PppEventCallback callback) { return ProbeLibrary::Instance().PppInit(callback); }
int PPPConfig(const PppConfigRequest* request) { return ProbeLibrary::Instance().PppConfig(request); }
int PPPRunTest(PadxRecord* record) { return ProbeLibrary::Instance().PppRunTest(record); }
int PPPDeinit(void) { return ProbeLibrary::Instance().PppDeinit(); }

int init_ip(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return kTimerThreadNotStarted; }
int deinit_ip(void) { return 0; }

int download_url(const char* url, HttpStatusCallback, intptr_t) {
  return (!url || !*url) ? kBadUrl : kNotStarted;
}

int post_testreport(const char* url, const char*, const char* xmlBody, HttpStatusCallback, intptr_t) {
  return (!url || !*url || !xmlBody) ? kBadUrl : kNotStarted;
}

void http_abort(void) {}

int http_set_user_agent(const char* agent) { return ProbeLibrary::Instance().SetUserAgent(agent); }

}  // extern "C"
