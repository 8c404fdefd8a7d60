// The D-Bus signatures of the dispatch table's values: how a signature splits into its
// types, the zero values of a signature, and the signature of one value.
#pragma once
#include <string_view>
#include <vector>

#include "common/dispatch.h"

namespace ratimo {

// The complete types of a signature, in order: "asasai" gives "as", "as", "ai".
std::vector<std::string_view> SplitSignature(std::string_view signature);

// Zero, false, empty: the out-values of a reply whose call could not reach the object.
std::vector<DispValue> EmptyValues(std::string_view signature);

// The signature of a value as it goes on the bus.
std::string_view SignatureOf(const DispValue& value);

}  // namespace ratimo
