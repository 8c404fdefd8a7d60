// The dispatch table's values on the bus, both ways: what the service's bus object reads from
// a call and writes into a reply, and what its clients send and read back.
#pragma once
#include <QVariant>
#include <QVariantList>
#include <string_view>
#include <vector>

#include "common/dispatch.h"

namespace ratimo {

// The arguments of a message as values of `signature`; false when one is missing, left over
// or of another type.
bool FromBus(const QVariantList& arguments, std::string_view signature, std::vector<DispValue>& values);
QVariant ToBus(const DispValue& value);

}  // namespace ratimo
