#include "service/core/dsl_check.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "service/core/dsl_adapter_table.h"

namespace ratimo {
namespace {

using InitFunction = int (*)(const char* adapter, const void* reserved, std::uint32_t reservedSize);
using TestFunction = int (*)(char* result, std::uint32_t size);
using DeInitFunction = int (*)();

constexpr std::uint32_t kResultSize = 256;
constexpr int kAnswered = 1;

void* OpenLibrary(const char* library) {
  if (!std::strchr(library, '/')) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      const auto beside = program.parent_path() / library;
      if (void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
  }
  return dlopen(library, RTLD_NOW | RTLD_LOCAL);
}

// Closes the library on every way out.
class Library {
 public:
  explicit Library(const char* name) : handle_(OpenLibrary(name)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <class Function>
  Function Find(const char* name) const {
    return handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

}  // namespace

HRESULT CheckDsl(const char* library, netlink::ILinkDump& links, const netlink::LinkDescriber& describer) {
  const Library probe(library);
  const auto init = probe.Find<InitFunction>("DSLCheckInit");
  const auto deInit = probe.Find<DeInitFunction>("DSLCheckDeInit");
  const auto test = probe.Find<TestFunction>("DSLCheckTest");
  if (!init || !deInit || !test) return HRESULT_FILE_NOT_FOUND;

  // There is no old packet driver service to remove first: the probe opens the adapter itself.
  auto table = BuildDslAdapterTable(links, describer);
  // A second look catches an adapter that was still appearing when the first was read (a USB
  // modem just plugged in, a driver just loaded); with none the second time, nothing is tested.
  if (table.Candidates().empty()) table = BuildDslAdapterTable(links, describer);
  for (const DslAdapterRecord* candidate : table.Candidates()) {
    if (init(candidate->deviceName.c_str(), nullptr, 0) != 0) continue;
    char result[kResultSize] = {};
    const int answer = test(result, kResultSize);
    deInit();
    if (answer == kAnswered) return S_OK;
  }
  return S_FALSE;
}

HRESULT CheckDsl(const char* library) {
  netlink::RtnlLinkDump links;
  const netlink::LinkDescriber describer;
  return CheckDsl(library, links, describer);
}

}  // namespace ratimo
