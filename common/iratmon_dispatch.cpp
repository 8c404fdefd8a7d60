#include <array>

#include "common/iratmon.h"

namespace ratimo {
namespace {

using Args = std::span<const DispValue>;
using Outs = std::vector<DispValue>;

// Reads argument i as T; a missing or mistyped argument is E_INVALIDARG.
template <class T>
const T* Arg(Args in, std::size_t i) {
  return i < in.size() ? std::get_if<T>(&in[i]) : nullptr;
}

template <class T, HRESULT (IRatmon::*Getter)(T*)>
HRESULT Get(IRatmon& object, Args, Outs& out) {
  T value{};
  HRESULT hr = (object.*Getter)(&value);
  if constexpr (std::is_same_v<T, VariantBool>)
    out.emplace_back(value != 0);
  else
    out.emplace_back(value);
  return hr;
}

template <HRESULT (IRatmon::*Setup)(std::int32_t, const std::string&)>
HRESULT ModeAndService(IRatmon& object, Args in, Outs&) {
  auto mode = Arg<std::int32_t>(in, 0);
  auto service = Arg<std::string>(in, 1);
  if (!mode || !service) return E_INVALIDARG;
  return (object.*Setup)(*mode, *service);
}

HRESULT GetNicList(IRatmon& object, Args in, Outs& out) {
  auto mode = Arg<std::int32_t>(in, 0);
  if (!mode) return E_INVALIDARG;
  std::vector<std::string> services, descriptions;
  std::vector<std::int32_t> addresses;
  HRESULT hr = object.GetNicList(*mode, &services, &descriptions, &addresses);
  out.emplace_back(std::move(services));
  out.emplace_back(std::move(descriptions));
  out.emplace_back(std::move(addresses));
  return hr;
}

HRESULT GetHtmlLog(IRatmon& object, Args, Outs& out) {
  std::array<std::string, 5> pages;
  HRESULT hr = object.GetHtmlLog(&pages[0], &pages[1], &pages[2], &pages[3], &pages[4]);
  for (auto& page : pages) out.emplace_back(std::move(page));
  return hr;
}

HRESULT ClearLog(IRatmon& object, Args in, Outs&) {
  auto months = Arg<std::int32_t>(in, 0);
  return months ? object.ClearLog(*months) : E_INVALIDARG;
}

HRESULT PutLogEnabled(IRatmon& object, Args in, Outs&) {
  auto enabled = Arg<bool>(in, 0);
  return enabled ? object.put_LogEnabled(*enabled ? VARIANT_TRUE : VARIANT_FALSE) : E_INVALIDARG;
}

HRESULT GetLastError(IRatmon& object, Args, Outs& out) {
  std::int32_t code = 0;
  std::string text;
  HRESULT hr = object.get_LastError(&code, &text);
  out.emplace_back(code);
  out.emplace_back(std::move(text));
  return hr;
}

HRESULT WriteLog(IRatmon& object, Args in, Outs&) {
  auto reserved = Arg<std::uint32_t>(in, 0);
  return reserved ? object.WriteLog(*reserved) : E_INVALIDARG;
}

constexpr DispEntry<IRatmon> kTable[] = {
    {1, DispKind::Method, "Init", "is", "", &ModeAndService<&IRatmon::Init>},
    {2, DispKind::Method, "SetMode", "is", "", &ModeAndService<&IRatmon::SetMode>},
    {3, DispKind::PropertyGet, "get_RxBitrate", "", "i", &Get<std::int32_t, &IRatmon::get_RxBitrate>},
    {4, DispKind::PropertyGet, "get_TxBitrate", "", "i", &Get<std::int32_t, &IRatmon::get_TxBitrate>},
    {5, DispKind::PropertyGet, "get_IsRunning", "", "b", &Get<VariantBool, &IRatmon::get_IsRunning>},
    {6, DispKind::PropertyGet, "get_mode", "", "i", &Get<std::int32_t, &IRatmon::get_mode>},
    {7, DispKind::PropertyGet, "get_Service", "", "s", &Get<std::string, &IRatmon::get_Service>},
    {8, DispKind::Method, "GetNicList", "i", "asasai", &GetNicList},
    {9, DispKind::Method, "GetHtmlLog", "", "sssss", &GetHtmlLog},
    {10, DispKind::Method, "ClearLog", "i", "", &ClearLog},
    {11, DispKind::PropertyGet, "get_LogEnabled", "", "b", &Get<VariantBool, &IRatmon::get_LogEnabled>},
    {11, DispKind::PropertyPut, "put_LogEnabled", "b", "", &PutLogEnabled},
    {12, DispKind::PropertyGet, "get_LastError", "", "is", &GetLastError},
    {13, DispKind::Method, "WriteLog", "u", "", &WriteLog},
};

}  // namespace

std::span<const DispEntry<IRatmon>> RatmonDispatchTable() { return kTable; }

}  // namespace ratimo
