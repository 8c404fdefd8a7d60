/*
 * Implements the calls behind the exported C functions and adapts their C buffers and callbacks to
 * the C++ parts. The constructor gives the PPPoE link the engine as its session sink and routes
 * the engine's IP datagrams into the stack, which sends back out through the engine. The user
 * agent has its own mutex and is copied into each HTTP request.
 */
#include "probe/api/probe_library.h"

#include <cstring>

namespace ratimo::probe {

namespace {
// An adapter name is read to at most 259 bytes, so an unterminated string stops there.
constexpr std::size_t kAdapterNameLimit = 259;

// The caller's callback with its context; status values as the client reports them.
http::HttpClient::StatusCallback Forward(HttpStatusCallback callback, std::intptr_t context) {
  // A null C callback becomes one that does nothing, so the client may call it unconditionally.
  return [callback, context](int status) {
    if (callback) callback(context, status);
  };
}
}  // namespace

ProbeLibrary::ProbeLibrary(const IClock& clock, rawether::LinkOpener opener, bool timerThread)
    : timers_(clock), opener_(std::move(opener)), pppoe_(timers_), engine_(timers_) {
  pppoe_.SetSessionSink(&engine_);
  engine_.SetIpInput([this](std::span<const std::uint8_t> datagram) { ip_.Input(datagram); });
  // Started only after the link, engine and stack are wired together.
  if (timerThread) timers_.StartThread();
}

ProbeLibrary::~ProbeLibrary() {
  // The stack first: its timer thread sends through the engine and the session.
  ip_.Deinit();
  engine_.SetIpInput(nullptr);
  pppoe_.Close();
  timers_.StopThread();
}

ProbeLibrary& ProbeLibrary::Instance() {
  // Created before the library, so destroyed after it; the library's timers keep a reference to
  // it.
  static SystemClock clock;
  static ProbeLibrary library(clock, rawether::OpenPacketLink, true);
  return library;
}

int ProbeLibrary::CheckInit(DiscoveryCallback callback, const char* adapter, char* description,
                            std::uint32_t size) {
  const std::string name = adapter ? std::string(adapter, strnlen(adapter, kAdapterNameLimit)) : std::string();
  std::string text;
  const int result = pppoe_.Open(opener_, name, callback, text);
  // A failed open, an empty description or a null buffer returns the result with the buffer
  // untouched.
  if (result != 0 || text.empty() || !description) return result;
  // At most kDescriptionSize bytes are written: zero-filled, then at most kDescriptionSize - 1
  // characters, so the text stays terminated. A smaller nonzero buffer gets an empty string, and
  // size 0 is left alone.
  if (size >= rawether::kDescriptionSize) {
    std::memset(description, 0, rawether::kDescriptionSize);
    std::memcpy(description, text.data(), std::min(text.size(), rawether::kDescriptionSize - 1));
  } else if (size > 0) {
    description[0] = '\0';
  }
  return result;
}

int ProbeLibrary::CheckDeInit() { return pppoe_.Close() ? 1 : 0; }

int ProbeLibrary::PadxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq) {
  return pppoe_.PadxTest(record, code, serviceName, hostUniq);
}

int ProbeLibrary::PppRunTest(PadxRecord* record) {
  // The PPPoE link is given the record before the engine runs the test.
  if (!record) return PPP_RESULT_FAILED;
  pppoe_.SetCurrentRecord(record);
  return engine_.RunTest(pppoe_);
}

int ProbeLibrary::DownloadUrl(const char* url, HttpStatusCallback callback, std::intptr_t context) {
  // The agent is read per request, so a later SetUserAgent affects only later transfers.
  return http_.Download(url, UserAgent(), ".", Forward(callback, context));
}

int ProbeLibrary::PostTestReport(const char* url, const char* prefixLine, const char* xmlBody,
                                 HttpStatusCallback callback, std::intptr_t context) {
  return http_.Post(url, prefixLine, xmlBody, UserAgent(), ".", Forward(callback, context));
}

int ProbeLibrary::SetUserAgent(const char* agent) {
  if (!agent) return 0;
  // Reading stops one past the limit, enough to detect an overlong agent. An empty or overlong
  // agent returns 0 and keeps the stored one; otherwise the count includes the terminator, so
  // "abc" gives 4.
  const std::size_t length = strnlen(agent, HTTP_USER_AGENT_LIMIT + 1);
  if (length == 0 || length > HTTP_USER_AGENT_LIMIT) return 0;
  std::lock_guard lock(agentMutex_);
  userAgent_.assign(agent, length);
  return static_cast<int>(length + 1);
}

std::string ProbeLibrary::UserAgent() const {
  std::lock_guard lock(agentMutex_);
  return userAgent_;
}

}  // namespace ratimo::probe
