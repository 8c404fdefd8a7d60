// One invoker for every interface member: it reads the member's in-arguments from the bus's
// argument list (by-value and const-reference parameters, in order), calls the member, and
// appends what it wrote through its pointer parameters, in order. VARIANT_BOOL travels as a
// plain boolean. A missing or mistyped argument is E_INVALIDARG and the member is not called.
#pragma once
#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/dispatch.h"

namespace ratimo::dispatch {

template <class Member> struct MemberTraits;
template <class C, class... P> struct MemberTraits<HRESULT (C::*)(P...)> {
  using Class = C;
  using Params = std::tuple<P...>;
};

template <auto Member> using Object = typename MemberTraits<decltype(Member)>::Class;

template <class P> constexpr bool kIsOut = std::is_pointer_v<P>;
template <class P>
using Stored = std::conditional_t<kIsOut<P>, std::remove_pointer_t<P>, std::remove_cvref_t<P>>;

// The position on the bus of parameter I: the number of in-parameters before it.
template <class Params, std::size_t I>
constexpr std::size_t InIndex() {
  return [&]<std::size_t... K>(std::index_sequence<K...>) {
    return ((kIsOut<std::tuple_element_t<K, Params>> ? 0 : 1) + ... + std::size_t{0});
  }(std::make_index_sequence<I>{});
}

template <class P>
bool ReadIn(std::span<const DispValue> in, std::size_t index, Stored<P>& value) {
  if constexpr (kIsOut<P>) {
    return true;
  } else {
    using Wire = std::conditional_t<std::is_same_v<Stored<P>, VariantBool>, bool, Stored<P>>;
    const Wire* arg = index < in.size() ? std::get_if<Wire>(&in[index]) : nullptr;
    if (!arg) return false;
    if constexpr (std::is_same_v<Stored<P>, VariantBool>)
      value = *arg ? VARIANT_TRUE : VARIANT_FALSE;
    else
      value = *arg;
    return true;
  }
}

template <class P>
P Pass(Stored<P>& value) {
  if constexpr (kIsOut<P>)
    return &value;
  else
    return value;
}

template <class P>
void WriteOut(Stored<P>& value, std::vector<DispValue>& out) {
  if constexpr (kIsOut<P>) {
    if constexpr (std::is_same_v<Stored<P>, VariantBool>)
      out.emplace_back(value != 0);
    else
      out.emplace_back(std::move(value));
  }
}

template <auto Member, std::size_t... I>
HRESULT InvokeWith(Object<Member>& object, [[maybe_unused]] std::span<const DispValue> in,
                   [[maybe_unused]] std::vector<DispValue>& out, std::index_sequence<I...>) {
  using Params = typename MemberTraits<decltype(Member)>::Params;
  std::tuple<Stored<std::tuple_element_t<I, Params>>...> values{};
  if (!(ReadIn<std::tuple_element_t<I, Params>>(in, InIndex<Params, I>(), std::get<I>(values)) && ...))
    return E_INVALIDARG;
  const HRESULT hr = (object.*Member)(Pass<std::tuple_element_t<I, Params>>(std::get<I>(values))...);
  (WriteOut<std::tuple_element_t<I, Params>>(std::get<I>(values), out), ...);
  return hr;
}

template <auto Member>
HRESULT Invoke(Object<Member>& object, std::span<const DispValue> in, std::vector<DispValue>& out) {
  using Params = typename MemberTraits<decltype(Member)>::Params;
  return InvokeWith<Member>(object, in, out, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

}  // namespace ratimo::dispatch
