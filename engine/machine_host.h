// The engine's view of this Linux machine: rtnetlink for links, statistics and PPP
// connections, AF_PACKET capture for LAN mode, the volume log in the machine's data folder.
#pragma once
#include <memory>

#include "engine/engine_host.h"

namespace ratimo {

std::unique_ptr<IEngineHost> MakeMachineHost(IEventLoop& loop);

}  // namespace ratimo
