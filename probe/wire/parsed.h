// What a parser returns when its caller traces why the bytes were refused: the value, or the
// reason there is none. Parsers with only one way to fail return std::optional.
#pragma once
#include <optional>
#include <utility>

namespace ratimo::probe::wire {

template <class T, class E>
class Parsed {
 public:
  Parsed(T value) : value_(std::move(value)) {}
  Parsed(E error) : error_(error) {}

  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  // Why there is no value; meaningless when there is one.
  E Error() const { return error_; }

 private:
  std::optional<T> value_;
  E error_{};
};

}  // namespace ratimo::probe::wire
