// The exported C functions of liblineprobe3.so.
#include "lineprobe3.h"

#include "probe/api/probe_library.h"

using ratimo::probe::ProbeLibrary;

extern "C" {

// Each export forwards to the process-wide ProbeLibrary; whichever is called first constructs it,
// which starts its timer thread.
int DSL2CheckInit(DiscoveryCallback callback, const char* adapter, char* description, uint32_t size) {
  return ProbeLibrary::Instance().CheckInit(callback, adapter, description, size);
}

// Returns 1 when the PPPoE link's Close reports true, 0 otherwise.
int DSL2CheckDeInit(void) { return ProbeLibrary::Instance().CheckDeInit(); }

int DSL2PADxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq) {
  return ProbeLibrary::Instance().PadxTest(record, code, serviceName, hostUniq);
}

// The PPP calls pass through; PPPRunTest with a null record fails before the engine runs.
int PPPInit(PppEventCallback callback) { return ProbeLibrary::Instance().PppInit(callback); }
int PPPConfig(const PppConfigRequest* request) { return ProbeLibrary::Instance().PppConfig(request); }
int PPPRunTest(PadxRecord* record) { return ProbeLibrary::Instance().PppRunTest(record); }
int PPPDeinit(void) { return ProbeLibrary::Instance().PppDeinit(); }

// The five addresses fill IpStack::Config in this order, each in network byte order.
int init_ip(uint32_t address, uint32_t netmask, uint32_t gateway, uint32_t primaryDns, uint32_t secondaryDns) {
  return ProbeLibrary::Instance().InitIp({address, netmask, gateway, primaryDns, secondaryDns});
}

int deinit_ip(void) { return ProbeLibrary::Instance().DeinitIp(); }

// Status reports reach `callback` with `context` as its first argument; a null callback drops
// them.
int download_url(const char* url, HttpStatusCallback callback, intptr_t context) {
  return ProbeLibrary::Instance().DownloadUrl(url, callback, context);
}

int post_testreport(const char* url, const char* prefixLine, const char* xmlBody, HttpStatusCallback callback,
                    intptr_t context) {
  return ProbeLibrary::Instance().PostTestReport(url, prefixLine, xmlBody, callback, context);
}

void http_abort(void) { ProbeLibrary::Instance().HttpAbort(); }

// Returns the stored length plus one, or 0 when the agent is refused.
int http_set_user_agent(const char* agent) { return ProbeLibrary::Instance().SetUserAgent(agent); }

}  // extern "C"
