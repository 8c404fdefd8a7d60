// The class object of `Ratimo`: one object for every client, constructed at the first request.
// A failed first construction is remembered and every later request fails with it.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "service/core/service_object.h"

namespace ratimo {

class RatimoFactory {
 public:
  using Constructor = std::function<HRESULT(std::unique_ptr<ServiceObject>& object)>;

  explicit RatimoFactory(Constructor construct) : construct_(std::move(construct)) {}

  // The one object, or the HRESULT of its failed construction.
  HRESULT Get(ServiceObject*& object);
  // The object if it was constructed, without constructing it.
  ServiceObject* Existing() const { return object_.get(); }
  // Releases the object (the end of the service).
  void Release() { object_.reset(); }

 private:
  Constructor construct_;
  std::unique_ptr<ServiceObject> object_;
  std::optional<HRESULT> failure_;
};

// Constructs the service object with the engine the registry names.
HRESULT ConstructServiceObject(const ServiceParts& parts, std::unique_ptr<ServiceObject>& object,
                               std::string& error);

}  // namespace ratimo
