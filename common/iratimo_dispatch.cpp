#include <array>

#include "common/iratimo.h"

namespace ratimo {
namespace {

using Args = std::span<const DispValue>;
using Outs = std::vector<DispValue>;

// Reads argument i as T; a missing or mistyped argument is E_INVALIDARG.
template <class T>
const T* Arg(Args in, std::size_t i) {
  return i < in.size() ? std::get_if<T>(&in[i]) : nullptr;
}

template <class T, HRESULT (IRatimo::*Getter)(T*)>
HRESULT Get(IRatimo& object, Args, Outs& out) {
  T value{};
  HRESULT hr = (object.*Getter)(&value);
  if constexpr (std::is_same_v<T, VariantBool>)
    out.emplace_back(value != 0);
  else
    out.emplace_back(value);
  return hr;
}

template <HRESULT (IRatimo::*Putter)(VariantBool)>
HRESULT PutBool(IRatimo& object, Args in, Outs&) {
  auto value = Arg<bool>(in, 0);
  return value ? (object.*Putter)(*value ? VARIANT_TRUE : VARIANT_FALSE) : E_INVALIDARG;
}

template <HRESULT (IRatimo::*Putter)(std::int32_t)>
HRESULT PutInt(IRatimo& object, Args in, Outs&) {
  auto value = Arg<std::int32_t>(in, 0);
  return value ? (object.*Putter)(*value) : E_INVALIDARG;
}

template <HRESULT (IRatimo::*Call)()>
HRESULT NoArgs(IRatimo& object, Args, Outs&) {
  return (object.*Call)();
}

HRESULT SetMode(IRatimo& object, Args in, Outs&) {
  auto mode = Arg<std::int32_t>(in, 0);
  auto service = Arg<std::string>(in, 1);
  if (!mode || !service) return E_INVALIDARG;
  return object.SetMode(*mode, *service);
}

HRESULT GetNicList(IRatimo& object, Args in, Outs& out) {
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

HRESULT GetHtmlLog(IRatimo& object, Args, Outs& out) {
  std::array<std::string, 5> pages;
  HRESULT hr = object.GetHtmlLog(&pages[0], &pages[1], &pages[2], &pages[3], &pages[4]);
  for (auto& page : pages) out.emplace_back(std::move(page));
  return hr;
}

HRESULT GetLastError(IRatimo& object, Args, Outs& out) {
  std::int32_t code = 0;
  std::string text;
  HRESULT hr = object.get_LastError(&code, &text);
  out.emplace_back(code);
  out.emplace_back(std::move(text));
  return hr;
}

HRESULT GetDslConfig(IRatimo& object, Args, Outs& out) {
  std::int32_t rx = 0, tx = 0;
  VariantBool fastPath = VARIANT_FALSE, available = VARIANT_FALSE;
  HRESULT hr = object.GetDslConfig(&rx, &tx, &fastPath, &available);
  out.emplace_back(rx);
  out.emplace_back(tx);
  out.emplace_back(fastPath != 0);
  out.emplace_back(available != 0);
  return hr;
}

using K = DispKind;
using I = IRatimo;

constexpr DispEntry<IRatimo> kTable[] = {
    {1, K::Method, "Connect", "", "", &NoArgs<&I::Connect>},
    {2, K::PropertyGet, "get_RxBitrate", "", "i", &Get<std::int32_t, &I::get_RxBitrate>},
    {3, K::PropertyGet, "get_TxBitrate", "", "i", &Get<std::int32_t, &I::get_TxBitrate>},
    {4, K::PropertyGet, "get_Service", "", "s", &Get<std::string, &I::get_Service>},
    {5, K::PropertyGet, "get_nRasConnected", "", "i", &Get<std::int32_t, &I::get_nRasConnected>},
    {6, K::Method, "SetMode", "is", "", &SetMode},
    {7, K::Method, "GetNicList", "i", "asasai", &GetNicList},
    {8, K::Method, "GetHtmlLog", "", "sssss", &GetHtmlLog},
    {9, K::Method, "ClearLog", "i", "", &PutInt<&I::ClearLog>},
    {10, K::PropertyGet, "get_LogEnabled", "", "b", &Get<VariantBool, &I::get_LogEnabled>},
    {10, K::PropertyPut, "put_LogEnabled", "b", "", &PutBool<&I::put_LogEnabled>},
    {11, K::PropertyGet, "get_Product", "", "i", &Get<std::int32_t, &I::get_Product>},
    {11, K::PropertyPut, "put_Product", "i", "", &PutInt<&I::put_Product>},
    {12, K::PropertyGet, "get_mode", "", "i", &Get<std::int32_t, &I::get_mode>},
    {13, K::PropertyGet, "get_SDSL", "", "b", &Get<VariantBool, &I::get_SDSL>},
    {13, K::PropertyPut, "put_SDSL", "b", "", &PutBool<&I::put_SDSL>},
    {14, K::PropertyGet, "get_Router", "", "b", &Get<VariantBool, &I::get_Router>},
    {14, K::PropertyPut, "put_Router", "b", "", &PutBool<&I::put_Router>},
    {15, K::PropertyGet, "get_LAN", "", "b", &Get<VariantBool, &I::get_LAN>},
    {15, K::PropertyPut, "put_LAN", "b", "", &PutBool<&I::put_LAN>},
    {16, K::PropertyGet, "get_DslOptimized", "", "b", &Get<VariantBool, &I::get_DslOptimized>},
    {16, K::PropertyPut, "put_DslOptimized", "b", "", &PutBool<&I::put_DslOptimized>},
    {17, K::PropertyGet, "get_LastError", "", "is", &GetLastError},
    {18, K::PropertyGet, "get_IsRunning", "", "b", &Get<VariantBool, &I::get_IsRunning>},
    {19, K::PropertyGet, "get_TapiMonitor", "", "b", &Get<VariantBool, &I::get_TapiMonitor>},
    {19, K::PropertyPut, "put_TapiMonitor", "b", "", &PutBool<&I::put_TapiMonitor>},
    {20, K::PropertyGet, "get_SetupConfig", "", "b", &Get<VariantBool, &I::get_SetupConfig>},
    {21, K::Method, "CheckDSL", "", "", &NoArgs<&I::CheckDSL>},
    {22, K::Method, "GetDslConfig", "", "iibb", &GetDslConfig},
};

constexpr EventEntry kEvents[] = {
    {1, "RasNotify", "ii"},
    {2, "Shutdown", ""},
    {3, "RasError", "i"},
    {4, "ModeChanged", "i"},
};

}  // namespace

std::span<const DispEntry<IRatimo>> RatimoDispatchTable() { return kTable; }

std::span<const EventEntry> RatimoEventTable() { return kEvents; }

}  // namespace ratimo
