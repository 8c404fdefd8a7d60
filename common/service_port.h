// A client's view of the service: asynchronous calls of IRatimo members by their bus names,
// with the values of the dispatch table. Replies always arrive later on the caller's loop,
// never inside Call; a service that cannot be reached answers 0x800706BA, one that went away
// during the call 0x800706BE, one that is not installed 0x80040154.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dispatch.h"

namespace ratimo {

struct Reply {
  HRESULT hr = S_OK;
  std::vector<DispValue> values;  // the out-values after the HRESULT; empty when hr failed

  // The value at `i`, or zero, false, empty when there is none of that type.
  std::int32_t Int(std::size_t i) const;
  bool Bool(std::size_t i) const;
  std::string Text(std::size_t i) const;
};

class IServicePort {
 public:
  using Done = std::function<void(Reply)>;
  virtual ~IServicePort() = default;
  virtual void Call(std::string_view member, std::vector<DispValue> in, Done done) = 0;
};

}  // namespace ratimo
