// How IRatimo looks on the bus, made from its dispatch table: the introspection data and the
// shape of every reply (the HRESULT first, then the out-values).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/dispatch_signature.h"
#include "common/iratimo.h"

namespace ratimo {

// Introspection XML of the object: the methods of VRXService.IRatimo, the signals of
// VRXService._IRatimoEvents and the wizard's store of the line configuration.
std::string IntrospectionXml();

}  // namespace ratimo
