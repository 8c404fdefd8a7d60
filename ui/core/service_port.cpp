/*
 * Reads typed values out of a service reply by position, and formats failed calls. Each accessor
 * falls back to zero, false or empty text when the index is past the end or the slot holds another
 * type.
 */
#include "ui/core/service_port.h"

#include <cstdio>

#include "ui/core/error_text.h"

namespace ratimo::ui {
namespace {

template <class T>
const T* At(const std::vector<DispValue>& values, std::size_t i) {
  // The bounds check comes before get_if, so neither an out-of-range index nor a mismatched
  // alternative throws.
  return i < values.size() ? std::get_if<T>(&values[i]) : nullptr;
}

}  // namespace

std::int32_t Reply::Int(std::size_t i) const {
  const auto* value = At<std::int32_t>(values, i);
  return value ? *value : 0;
}

bool Reply::Bool(std::size_t i) const {
  const auto* value = At<bool>(values, i);
  return value && *value;
}

std::string Reply::Text(std::size_t i) const {
  const auto* value = At<std::string>(values, i);
  return value ? *value : std::string();
}

std::string DiagnosticLine(std::string_view where, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(hr));
  return std::string(where) + ": " + code + ", " + SystemMessage(hr);
}

bool ConnectionLost(HRESULT hr) {
  const auto code = static_cast<std::uint32_t>(hr) & 0xFFFFu;
  return code == 1722 || code == 1726;
}

}  // namespace ratimo::ui
