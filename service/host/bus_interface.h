// How IRatimo looks on the bus, made from its dispatch table: the introspection data and the
// shape of every reply (the HRESULT first, then the out-values).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/iratimo.h"

namespace ratimo {

// The complete types of a signature, in order: "asasai" gives "as", "as", "ai".
std::vector<std::string_view> SplitSignature(std::string_view signature);

// Zero, false, empty: the out-values of a reply whose call could not reach the object.
std::vector<DispValue> EmptyValues(std::string_view signature);

// The signature of a value as it goes on the bus.
std::string_view SignatureOf(const DispValue& value);

// Introspection XML of the object: the methods of VRXService.IRatimo and the signals of
// VRXService._IRatimoEvents.
std::string IntrospectionXml();

}  // namespace ratimo
