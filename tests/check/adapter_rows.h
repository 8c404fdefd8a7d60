// Adapter rows as step 1 leaves them, for the tests of the later steps.
#pragma once
#include <string>

#include "check/core/adapter_table.h"

namespace ratimo::check::test {

inline AdapterEntry Row(const std::string& interface, const std::string& display, std::uint32_t flags, int type = 2) {
  AdapterEntry row;
  row.type = type;
  row.serviceName = interface;
  row.displayName = display;
  row.flags = flags;
  return row;
}

}  // namespace ratimo::check::test
