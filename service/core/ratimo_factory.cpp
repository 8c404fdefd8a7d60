/*
 * Hands out one shared service object. The first Get builds it and caches either the object or the
 * failure. ConstructServiceObject supplies the engine and then finishes construction.
 */
#include "service/core/ratimo_factory.h"

#include "service/core/engine_loader.h"

namespace ratimo {

HRESULT RatimoFactory::Get(ServiceObject*& object) {
  object = nullptr;
  if (!object_ && !failure_) {
    HRESULT hr = construct_(object_);
    // A success code with no object is stored as E_FAIL, so later calls fail without trying again.
    if (Failed(hr) || !object_) {
      object_.reset();
      failure_ = Failed(hr) ? hr : E_FAIL;
    }
  }
  if (failure_) return *failure_;
  object = object_.get();
  return S_OK;
}

HRESULT ConstructServiceObject(const ServiceParts& parts, std::unique_ptr<ServiceObject>& object,
                               std::string& error) {
  std::shared_ptr<IRatmon> engine;
  HRESULT hr = CreateEngine(parts.registry, parts.loop, engine, error);
  if (Failed(hr)) return hr;
  auto created = std::make_unique<ServiceObject>(parts, std::move(engine));
  hr = created->Construct();
  // The half-built object is destroyed here, so the caller's pointer is left untouched.
  if (Failed(hr)) {
    error = "Das Messmodul konnte nicht eingerichtet werden.";
    return hr;
  }
  object = std::move(created);
  return S_OK;
}

}  // namespace ratimo
