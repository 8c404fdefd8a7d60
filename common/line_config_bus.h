// The service's second interface on its object: a wizard that may not write the machine's
// settings has the service store the line's configured rates. Its one member changes the
// machine and is guarded like the changing members of IRatimo; the reply is the HRESULT alone.
#pragma once

namespace ratimo::line_config_bus {

inline constexpr const char* kInterface = "VRXService.ILineConfig";
inline constexpr const char* kStore = "StoreLineConfig";
inline constexpr const char* kStoreSignature = "uub";  // downstream, upstream, FastPath

}  // namespace ratimo::line_config_bus
