// Creates the measurement engine the way a component client does: the registry names the
// library for ProgID "VRX.Ratmon", its class object makes the instance.
#pragma once
#include <memory>
#include <string>

#include "common/iratmon.h"
#include "platform/event_loop.h"
#include "platform/registry/registry.h"

namespace ratimo {

// The engine keeps its library loaded until it is released. On failure `engine` stays empty
// and `error` says why.
HRESULT CreateEngine(Registry& registry, IEventLoop& loop, std::shared_ptr<IRatmon>& engine,
                     std::string& error);

}  // namespace ratimo
