// In-process components: the registry names the library that serves a ProgID; this loads it
// and finds its entry points.
#pragma once
#include <memory>
#include <string>

#include "common/hresult.h"
#include "platform/registry/registry.h"

namespace ratimo {

class InProcServer {
 public:
  // ProgID -> CLSID (through CurVer when needed) -> InprocServer32 -> dlopen.
  // On failure returns null with `hr` REGDB_E_CLASSNOTREG (not registered) or
  // HRESULT_FILE_NOT_FOUND (the library cannot be loaded), E_ACCESSDENIED (the library or its
  // folder is not owned by root or writable by others) and `error` saying why.
  static std::unique_ptr<InProcServer> Load(Registry& registry, const std::string& progId,
                                            HRESULT& hr, std::string& error);
  ~InProcServer();
  InProcServer(const InProcServer&) = delete;
  InProcServer& operator=(const InProcServer&) = delete;

  const std::string& Clsid() const { return clsid_; }
  const std::string& Path() const { return path_; }
  // The exported function `name`, or null.
  template <class Function>
  Function* Entry(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  InProcServer(void* handle, std::string clsid, std::string path)
      : handle_(handle), clsid_(std::move(clsid)), path_(std::move(path)) {}
  void* Symbol(const char* name) const;

  void* handle_;
  std::string clsid_;
  std::string path_;
};

}  // namespace ratimo
