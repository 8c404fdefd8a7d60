// The user interface's view of the service: asynchronous calls of IRatimo members by their
// bus names, with the values of the dispatch table. Replies always arrive later on the loop's
// thread, never inside Call; a service that cannot be reached answers 0x800706BA, one that
// went away during the call 0x800706BE.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "common/dispatch.h"

namespace ratimo::ui {

struct Reply {
  HRESULT hr = S_OK;
  std::vector<DispValue> values;  // the out-values after the HRESULT; empty when hr failed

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

// A service error as a diagnostic line: "<where>: 0x%X, <system text>".
std::string DiagnosticLine(std::string_view where, HRESULT hr);
// 1722 (server unavailable) and 1726 (call failed) in the low word: the connection is gone.
bool ConnectionLost(HRESULT hr);

}  // namespace ratimo::ui
