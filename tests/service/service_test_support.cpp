/*
 * Provides the test doubles the service tests build on. TempFolder makes a unique folder with
 * mkdtemp and deletes it when the object is destroyed, and OpenRegistry puts both registry
 * databases inside such a folder. FakeEngine appends one text line to `calls` for each mutating
 * call and answers with the result fields the test has set, taking its getters' answers from the
 * same fields. FakeTelephony keeps the handler passed to Start so that FailDial can invoke it
 * later, and EventRecorder turns each event into a line in `events`.
 */
#include "tests/service/service_test_support.h"

#include <stdlib.h>

#include <stdexcept>

namespace ratimo::test {

TempFolder::TempFolder() {
  // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable buffer; the
  // non-const data() of std::string gives one.
  std::string pattern = (std::filesystem::temp_directory_path() / "vrxsvc-test-XXXXXX").string();
  // Throwing here means no TempFolder ever exists with an empty path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload keeps the destructor from throwing; a removal that fails is ignored.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<Registry> OpenRegistry(const TempFolder& folder) {
  // Both databases live inside the folder, so each TempFolder gives a registry that no other test
  // shares.
  return Registry::Open(folder.path() / "machine.db", folder.path() / "user.db");
}

HRESULT FakeEngine::Init(std::int32_t m, const std::string& s) {
  calls.push_back("Init " + std::to_string(m) + " " + s);
  mode = m;
  service = s;
  // Mode and service are stored even when initResult is a failure code.
  return initResult;
}

HRESULT FakeEngine::SetMode(std::int32_t m, const std::string& s) {
  calls.push_back("SetMode " + std::to_string(m) + " " + s);
  mode = m;
  service = s;
  return setModeResult;
}

HRESULT FakeEngine::get_RxBitrate(std::int32_t* value) {
  *value = rx;
  return S_OK;
}

HRESULT FakeEngine::get_TxBitrate(std::int32_t* value) {
  *value = tx;
  return S_OK;
}

HRESULT FakeEngine::get_IsRunning(VariantBool* running) {
  *running = mode != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT FakeEngine::get_mode(std::int32_t* m) {
  *m = mode;
  return S_OK;
}

HRESULT FakeEngine::get_Service(std::string* s) {
  *s = measuredService.empty() ? service : measuredService;
  return S_OK;
}

HRESULT FakeEngine::GetNicList(std::int32_t m, std::vector<std::string>* services,
                               std::vector<std::string>* descriptions, std::vector<std::int32_t>* addresses) {
  calls.push_back("GetNicList " + std::to_string(m));
  *services = {"eth0", "wlan0"};
  *descriptions = {"Ethernet", "Funknetz"};
  *addresses = {0x0100000A, 0};
  return S_OK;
}

HRESULT FakeEngine::GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog,
                               std::string* nameLog, std::string* log) {
  *frame = "frame";
  *nameMonthLog = "month.html";
  *monthLog = "<month>";
  *nameLog = "log.html";
  *log = "<log>";
  return S_OK;
}

HRESULT FakeEngine::ClearLog(std::int32_t months) {
  calls.push_back("ClearLog " + std::to_string(months));
  // Answers S_FALSE rather than S_OK, so callers see a success code that is not S_OK.
  return S_FALSE;
}

HRESULT FakeEngine::get_LogEnabled(VariantBool* enabled) {
  *enabled = logEnabled;
  return S_OK;
}

HRESULT FakeEngine::put_LogEnabled(VariantBool enabled) {
  calls.push_back("put_LogEnabled " + std::to_string(enabled));
  // The call is recorded before the failure check, so a failed put still shows in `calls` but
  // leaves logEnabled unchanged.
  if (Failed(logEnabledResult)) return logEnabledResult;
  logEnabled = enabled;
  return logEnabledResult;
}

HRESULT FakeEngine::get_LastError(std::int32_t* code, std::string* text) {
  *code = 7;
  *text = "Kein Netzwerkadapter verfügbar.";
  return S_OK;
}

HRESULT FakeEngine::WriteLog(std::uint32_t reserved) {
  calls.push_back("WriteLog " + std::to_string(reserved));
  return S_OK;
}

bool FakeTelephony::Start(FailedDialHandler onFailedDial) {
  running = true;
  ++starts;
  handler = std::move(onFailedDial);
  // Reports false whatever happens, while still marking the monitor running and counting the
  // start.
  return false;
}

void FakeTelephony::Stop() {
  running = false;
  // Clearing the handler means FailDial only reaches a handler between Start and Stop.
  handler = nullptr;
}

void EventRecorder::RasNotify(std::int32_t connected, std::int32_t count) {
  events.push_back("RasNotify " + std::to_string(connected) + " " + std::to_string(count));
}

void EventRecorder::Shutdown() { events.push_back("Shutdown"); }

void EventRecorder::RasError(std::int32_t source) { events.push_back("RasError " + std::to_string(source)); }

void EventRecorder::ModeChanged(std::int32_t mode) { events.push_back("ModeChanged " + std::to_string(mode)); }

}  // namespace ratimo::test
