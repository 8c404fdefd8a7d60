/*
 * Reply's accessors read the out-value at an index. They give zero, false or an empty string when
 * the index lies past the end or the value there has another type, so a caller may read the reply
 * of a failed call without checking it first.
 */
#include "common/service_port.h"

namespace ratimo {
namespace {

template <class T>
const T* At(const std::vector<DispValue>& values, std::size_t i) {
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

}  // namespace ratimo
