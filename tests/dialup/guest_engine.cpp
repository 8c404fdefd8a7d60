/*
 * Brings up the engine library the way the service does: registers it through its own
 * DllRegisterServer, loads it again by its registry name, and creates the engine object through
 * the class factory on this object's event loop. RunUntil then drives that loop, StoredRecords
 * reads the data file without going through the engine, and ReleaseAndAskUnload ends the sequence.
 */
#include "tests/dialup/guest_engine.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <variant>

#include "platform/paths.h"

namespace ratimo::dialup {

using Clock = std::chrono::steady_clock;

bool GuestEngine::Load(std::string& error) {
  // Kept as a member, because InProcServer::Load below resolves the class name through it.
  registry_ = Registry::OpenDefault();
  // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text.
  void* handle = dlopen(VRX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = std::string("dlopen: ") + dlerror();
    return false;
  }
  using RegisterFn = HRESULT();
  const HRESULT registered = reinterpret_cast<RegisterFn*>(dlsym(handle, "DllRegisterServer"))();
  // This handle is only for registering; the engine is loaded afresh through the registry below.
  dlclose(handle);
  if (registered != S_OK) {
    error = "DllRegisterServer failed";
    return false;
  }
  HRESULT hr = S_OK;
  server_ = InProcServer::Load(*registry_, "VRX.Ratmon", hr, error);
  if (!server_) {
    error = "load VRX.Ratmon: " + error;
    return false;
  }
  IRatmonClassFactory* factory = nullptr;
  if (server_->Entry<decltype(DllGetClassObject)>("DllGetClassObject")(server_->Clsid().c_str(),
                                                                       &factory) != S_OK) {
    error = "DllGetClassObject failed";
    return false;
  }
  IRatmon* raw = nullptr;
  // The engine is created on loop_, so it only makes progress while RunUntil runs that loop.
  if (factory->CreateInstance(loop_, &raw) != S_OK) {
    error = "CreateInstance failed";
    return false;
  }
  engine_.reset(raw);
  return true;
}

bool GuestEngine::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  // The deadline is checked only between slices, so a call can overrun `limit` by about one 20 ms
  // slice plus the time done() takes.
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // Each slice ends when this timer quits the loop, so `done` is checked again about every 20 ms
    // even when nothing else happens.
    loop_.StartTimer(20ms, false, [this] { loop_.Quit(); });
    loop_.Run();
  }
  return true;
}

std::filesystem::path GuestEngine::DataFile() const {
  return MachineStateDir() / "Orvel Ratimo" / "Ratmon.dat";
}

RecordList GuestEngine::StoredRecords() const {
  std::ifstream in(DataFile(), std::ios::binary);
  std::ostringstream bytes;
  // A missing file gives an empty string, and a decode error gives an empty list, so both read as
  // zero records.
  bytes << in.rdbuf();
  auto decoded = DecodeRecords(bytes.str());
  if (auto* records = std::get_if<RecordList>(&decoded)) return *records;
  return {};
}

bool GuestEngine::ReleaseAndAskUnload() {
  // The engine object goes first so DllCanUnloadNow sees none alive; server_ stays loaded to
  // answer the question.
  engine_.reset();
  return server_->Entry<decltype(DllCanUnloadNow)>("DllCanUnloadNow")() == S_OK;
}

}  // namespace ratimo::dialup
