// Late-bound calls by DISPID: what a bus adaptor needs to reach an interface member
// without knowing its C++ signature. Every member is one entry.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/hresult.h"

namespace ratimo {

using DispValue = std::variant<std::int32_t, std::uint32_t, bool, std::string,
                               std::vector<std::string>, std::vector<std::int32_t>>;

enum class DispKind { Method, PropertyGet, PropertyPut };

// Invokes the member on `object` with the in-arguments in their order and appends the
// out-values in their order (the [retval] last).
template <class Interface>
struct DispEntry {
  std::int32_t dispid;
  DispKind kind;
  std::string_view name;  // the member's name on the bus: Method name, get_X or put_X
  // D-Bus signatures of the in-arguments and out-values (i, u, b, s, as, ai), without the
  // HRESULT that every reply carries first.
  std::string_view inSignature;
  std::string_view outSignature;
  HRESULT (*invoke)(Interface& object, std::span<const DispValue> in, std::vector<DispValue>& out);
};

template <class Interface>
const DispEntry<Interface>* FindDispEntry(std::span<const DispEntry<Interface>> table,
                                          std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace ratimo
