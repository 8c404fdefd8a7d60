// The service's dispatch interface, its event interface and its identities on the bus and in
// the registry. Strings are UTF-8; booleans are VARIANT_BOOL. A null out-pointer gives S_FALSE.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dispatch.h"
#include "common/hresult.h"

namespace ratimo {

// The number after each member is its DISPID in RatimoDispatchTable. A get and put pair shares one
// number and is told apart by its DispKind. Each member returns an HRESULT and hands its results
// back through its out-pointers.
class IRatimo {
 public:
  // A virtual destructor lets an implementation be deleted through an IRatimo pointer.
  virtual ~IRatimo() = default;

  virtual HRESULT Connect() = 0;                                                          // 1
  virtual HRESULT get_RxBitrate(std::int32_t* bytesPerSecond) = 0;                        // 2
  virtual HRESULT get_TxBitrate(std::int32_t* bytesPerSecond) = 0;                        // 3
  virtual HRESULT get_Service(std::string* service) = 0;                                  // 4
  virtual HRESULT get_nRasConnected(std::int32_t* count) = 0;                             // 5
  // On the bus this member takes an int32 and a string, the "is" of its row.
  virtual HRESULT SetMode(std::int32_t mode, const std::string& service) = 0;             // 6
  // The reply carries the three vectors in this order, as two string arrays and one int32 array
  // ("asasai").
  virtual HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services,       // 7
                             std::vector<std::string>* descriptions,
                             std::vector<std::int32_t>* addresses) = 0;
  // All five strings come back in one reply, in the order of the parameters.
  virtual HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog,              // 8
                             std::string* monthLog, std::string* nameLog, std::string* log) = 0;
  // The table carries the argument as a single int32.
  virtual HRESULT ClearLog(std::int32_t reserved) = 0;                                    // 9
  virtual HRESULT get_LogEnabled(VariantBool* enabled) = 0;                               // 10
  virtual HRESULT put_LogEnabled(VariantBool enabled) = 0;                                // 10
  virtual HRESULT get_Product(std::int32_t* product) = 0;                                 // 11
  virtual HRESULT put_Product(std::int32_t product) = 0;                                  // 11
  virtual HRESULT get_mode(std::int32_t* mode) = 0;                                       // 12
  virtual HRESULT get_SDSL(VariantBool* sdsl) = 0;                                        // 13
  virtual HRESULT put_SDSL(VariantBool sdsl) = 0;                                         // 13
  virtual HRESULT get_Router(VariantBool* router) = 0;                                    // 14
  virtual HRESULT put_Router(VariantBool router) = 0;                                     // 14
  virtual HRESULT get_LAN(VariantBool* lan) = 0;                                          // 15
  virtual HRESULT put_LAN(VariantBool lan) = 0;                                           // 15
  virtual HRESULT get_DslOptimized(VariantBool* optimized) = 0;                           // 16
  virtual HRESULT put_DslOptimized(VariantBool optimized) = 0;                            // 16
  // Though listed as a property get, it has two out-values, the code and then the text ("is").
  virtual HRESULT get_LastError(std::int32_t* errorCode, std::string* text) = 0;          // 17
  virtual HRESULT get_IsRunning(VariantBool* running) = 0;                                // 18
  virtual HRESULT get_TapiMonitor(VariantBool* on) = 0;                                   // 19
  virtual HRESULT put_TapiMonitor(VariantBool on) = 0;                                    // 19
  virtual HRESULT get_SetupConfig(VariantBool* pending) = 0;                              // 20
  virtual HRESULT CheckDSL() = 0;                                                         // 21
  // Four out-values in order: two int32 rates, then two booleans ("iibb").
  virtual HRESULT GetDslConfig(std::int32_t* rx, std::int32_t* tx, VariantBool* fastPath, // 22
                               VariantBool* available) = 0;
};

// The events the service raises to its clients.
class IRatimoEvents {
 public:
  virtual ~IRatimoEvents() = default;
  // The number after each event is its dispid in RatimoEventTable, and the order of the arguments
  // is the order of its signature letters.
  virtual void RasNotify(std::int32_t connected, std::int32_t count) = 0;  // 1
  virtual void Shutdown() = 0;                                             // 2, never raised
  virtual void RasError(std::int32_t source) = 0;                          // 3
  virtual void ModeChanged(std::int32_t mode) = 0;                         // 4
};

// DISPID, bus name and invoker of every IRatimo member.
std::span<const DispEntry<IRatimo>> RatimoDispatchTable();

// One event of _IRatimoEvents as it goes out on the bus.
struct EventEntry {
  // The number under which the event appears in RatimoEventTable, in the order of IRatimoEvents.
  std::int32_t dispid;
  // The member name of the signal; it views a string literal, so it never dangles.
  std::string_view name;
  // The D-Bus type letters of the arguments, empty for an event with none.
  std::string_view signature;
};
// The span views a static array.
std::span<const EventEntry> RatimoEventTable();

namespace service_ids {

// The service's identities in the registry, kept apart from its names on the bus below.
inline constexpr const char* kServiceName = "VRXService";
inline constexpr const char* kAppId = "{E6A1CBF5-28AC-43D7-AE5A-E29BFAF650F0}";
inline constexpr const char* kClsid = "{D8081313-4CEA-43B4-B5A4-074F184A53B4}";
inline constexpr const char* kProgIdVersioned = "VRXService.Ratimo.1";
inline constexpr const char* kProgId = "VRXService.Ratimo";
inline constexpr const char* kTypeLib = "{061C60A6-53F2-4FA5-95C4-58EA69D1DF4E}";
inline constexpr const char* kTypeLibHelp = "VRXService 1.0 Type Library";
inline constexpr const char* kIRatimoIid = "{D6CC17FD-9009-41F4-BD78-25CCA3EAC366}";
inline constexpr const char* kIRatimoEventsIid = "{91369222-E2AD-4082-83E6-A1198FF3AD96}";

// The service on the bus.
inline constexpr const char* kBusName = "VRXService.Ratimo";
// The object on which the client calls methods and matches signals.
inline constexpr const char* kObjectPath = "/VRXService/Ratimo";
// Method calls are addressed to this interface.
inline constexpr const char* kInterface = "VRXService.IRatimo";
// Signals go out on this interface, and the client's match rules name it.
inline constexpr const char* kEventInterface = "VRXService._IRatimoEvents";

}  // namespace service_ids

}  // namespace ratimo
