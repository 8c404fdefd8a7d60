// The engine's dispatch interface. Strings are UTF-8; booleans are VARIANT_BOOL.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/dispatch.h"
#include "common/hresult.h"

namespace ratimo {

// The number after each member is its DISPID in RatmonDispatchTable, with a get and put pair
// sharing one number. Unlike IRatimo, this interface starts with Init and ends with WriteLog, and
// it has no product, line or DSL members.
class IRatmon {
 public:
  // A virtual destructor lets an implementation be deleted through an IRatmon pointer.
  virtual ~IRatmon() = default;

  // Takes the same mode and service arguments as SetMode, both sent as "is".
  virtual HRESULT Init(std::int32_t mode, const std::string& service) = 0;                // 1
  virtual HRESULT SetMode(std::int32_t mode, const std::string& service) = 0;             // 2
  virtual HRESULT get_RxBitrate(std::int32_t* bytesPerSecond) = 0;                        // 3
  virtual HRESULT get_TxBitrate(std::int32_t* bytesPerSecond) = 0;                        // 4
  virtual HRESULT get_IsRunning(VariantBool* running) = 0;                                // 5
  virtual HRESULT get_mode(std::int32_t* mode) = 0;                                       // 6
  virtual HRESULT get_Service(std::string* service) = 0;                                  // 7
  virtual HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services,       // 8
                             std::vector<std::string>* descriptions,
                             std::vector<std::int32_t>* addresses) = 0;
  virtual HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog,              // 9
                             std::string* monthLog, std::string* nameLog, std::string* log) = 0;
  // The table carries the argument as a single int32.
  virtual HRESULT ClearLog(std::int32_t preserveMonths) = 0;                              // 10
  virtual HRESULT get_LogEnabled(VariantBool* enabled) = 0;                               // 11
  virtual HRESULT put_LogEnabled(VariantBool enabled) = 0;                                // 11
  virtual HRESULT get_LastError(std::int32_t* errorCode, std::string* text) = 0;          // 12
  // The only member with an unsigned argument; its row uses "u", a uint32 on the bus.
  virtual HRESULT WriteLog(std::uint32_t reserved) = 0;                                   // 13
};

// DISPID, bus name and invoker of every IRatmon member.
std::span<const DispEntry<IRatmon>> RatmonDispatchTable();

}  // namespace ratimo
