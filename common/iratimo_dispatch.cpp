/*
 * Builds the compile-time table that ties each IRatimo member to its DISPID, its kind, its bus
 * name, the signatures of its in-values and out-values, and an invoker made for that member
 * pointer, plus the table of the events the service raises. Both public functions return spans
 * over these constexpr arrays, which live for the whole program. The client finds a row by its
 * name, so names stay unique while a get and put pair shares one DISPID. Signature letters are
 * D-Bus type codes: i is int32, s a string, b a boolean, as a string array and ai an int32 array.
 */
#include "common/dispatch_invokers.h"
#include "common/iratimo.h"

namespace ratimo {
namespace {

using dispatch::Invoke;
using K = DispKind;
using I = IRatimo;

// Each row holds the DISPID, the kind, the bus name, the in-signature and the out-signature of the
// values that follow the HRESULT in the reply, then the invoker. A new IRatimo member needs a row
// here whose letters follow its parameters in order; the client rejects a reply of another shape
// as RPC_S_CALL_FAILED.
constexpr DispEntry<IRatimo> kTable[] = {
    {1, K::Method, "Connect", "", "", &Invoke<&I::Connect>},
    {2, K::PropertyGet, "get_RxBitrate", "", "i", &Invoke<&I::get_RxBitrate>},
    {3, K::PropertyGet, "get_TxBitrate", "", "i", &Invoke<&I::get_TxBitrate>},
    {4, K::PropertyGet, "get_Service", "", "s", &Invoke<&I::get_Service>},
    {5, K::PropertyGet, "get_nRasConnected", "", "i", &Invoke<&I::get_nRasConnected>},
    {6, K::Method, "SetMode", "is", "", &Invoke<&I::SetMode>},
    {7, K::Method, "GetNicList", "i", "asasai", &Invoke<&I::GetNicList>},
    {8, K::Method, "GetHtmlLog", "", "sssss", &Invoke<&I::GetHtmlLog>},
    {9, K::Method, "ClearLog", "i", "", &Invoke<&I::ClearLog>},
    {10, K::PropertyGet, "get_LogEnabled", "", "b", &Invoke<&I::get_LogEnabled>},
    {10, K::PropertyPut, "put_LogEnabled", "b", "", &Invoke<&I::put_LogEnabled>},
    {11, K::PropertyGet, "get_Product", "", "i", &Invoke<&I::get_Product>},
    {11, K::PropertyPut, "put_Product", "i", "", &Invoke<&I::put_Product>},
    {12, K::PropertyGet, "get_mode", "", "i", &Invoke<&I::get_mode>},
    {13, K::PropertyGet, "get_SDSL", "", "b", &Invoke<&I::get_SDSL>},
    {13, K::PropertyPut, "put_SDSL", "b", "", &Invoke<&I::put_SDSL>},
    {14, K::PropertyGet, "get_Router", "", "b", &Invoke<&I::get_Router>},
    {14, K::PropertyPut, "put_Router", "b", "", &Invoke<&I::put_Router>},
    {15, K::PropertyGet, "get_LAN", "", "b", &Invoke<&I::get_LAN>},
    {15, K::PropertyPut, "put_LAN", "b", "", &Invoke<&I::put_LAN>},
    {16, K::PropertyGet, "get_DslOptimized", "", "b", &Invoke<&I::get_DslOptimized>},
    {16, K::PropertyPut, "put_DslOptimized", "b", "", &Invoke<&I::put_DslOptimized>},
    {17, K::PropertyGet, "get_LastError", "", "is", &Invoke<&I::get_LastError>},
    {18, K::PropertyGet, "get_IsRunning", "", "b", &Invoke<&I::get_IsRunning>},
    {19, K::PropertyGet, "get_TapiMonitor", "", "b", &Invoke<&I::get_TapiMonitor>},
    {19, K::PropertyPut, "put_TapiMonitor", "b", "", &Invoke<&I::put_TapiMonitor>},
    {20, K::PropertyGet, "get_SetupConfig", "", "b", &Invoke<&I::get_SetupConfig>},
    {21, K::Method, "CheckDSL", "", "", &Invoke<&I::CheckDSL>},
    {22, K::Method, "GetDslConfig", "", "iibb", &Invoke<&I::GetDslConfig>},
};

// The numbers and signatures follow the order of IRatimoEvents: RasNotify carries two int32
// values, for example, so its signature is "ii".
constexpr EventEntry kEvents[] = {
    {1, "RasNotify", "ii"},
    {2, "Shutdown", ""},
    {3, "RasError", "i"},
    {4, "ModeChanged", "i"},
};

}  // namespace

// The span views the static array, so callers may keep it.
std::span<const DispEntry<IRatimo>> RatimoDispatchTable() { return kTable; }

// Like the dispatch table, this span never dangles.
std::span<const EventEntry> RatimoEventTable() { return kEvents; }

}  // namespace ratimo
