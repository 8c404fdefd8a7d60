// The registry entries that make the engine creatable by its ProgID.
#pragma once
#include <string>

#include "common/hresult.h"
#include "platform/registry/registry.h"

namespace ratimo {

// Writes the AppID and class entries naming `modulePath` as the in-process server.
HRESULT RegisterEngine(Registry& registry, const std::string& modulePath);
// Removes exactly what RegisterEngine wrote.
HRESULT UnregisterEngine(Registry& registry);

}  // namespace ratimo
