/*
 * Builds the compile-time table of IRatmon members in the same layout as the IRatimo table:
 * DISPID, kind, bus name, in-signature, out-signature and invoker. The function returns a span
 * over the constexpr array, valid for the whole program.
 */
#include "common/dispatch_invokers.h"
#include "common/iratmon.h"

namespace ratimo {
namespace {

using dispatch::Invoke;
using K = DispKind;
using I = IRatmon;

// A row whose letters differ from the member's parameters breaks the reply's shape, so adding a
// member means adding a row that matches it.
constexpr DispEntry<IRatmon> kTable[] = {
    {1, K::Method, "Init", "is", "", &Invoke<&I::Init>},
    {2, K::Method, "SetMode", "is", "", &Invoke<&I::SetMode>},
    {3, K::PropertyGet, "get_RxBitrate", "", "i", &Invoke<&I::get_RxBitrate>},
    {4, K::PropertyGet, "get_TxBitrate", "", "i", &Invoke<&I::get_TxBitrate>},
    {5, K::PropertyGet, "get_IsRunning", "", "b", &Invoke<&I::get_IsRunning>},
    {6, K::PropertyGet, "get_mode", "", "i", &Invoke<&I::get_mode>},
    {7, K::PropertyGet, "get_Service", "", "s", &Invoke<&I::get_Service>},
    {8, K::Method, "GetNicList", "i", "asasai", &Invoke<&I::GetNicList>},
    {9, K::Method, "GetHtmlLog", "", "sssss", &Invoke<&I::GetHtmlLog>},
    {10, K::Method, "ClearLog", "i", "", &Invoke<&I::ClearLog>},
    {11, K::PropertyGet, "get_LogEnabled", "", "b", &Invoke<&I::get_LogEnabled>},
    {11, K::PropertyPut, "put_LogEnabled", "b", "", &Invoke<&I::put_LogEnabled>},
    {12, K::PropertyGet, "get_LastError", "", "is", &Invoke<&I::get_LastError>},
    {13, K::Method, "WriteLog", "u", "", &Invoke<&I::WriteLog>},
};

}  // namespace

std::span<const DispEntry<IRatmon>> RatmonDispatchTable() { return kTable; }

}  // namespace ratimo
