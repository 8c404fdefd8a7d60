// "-regserver", "-service" and "-unregserver": the component entries in HKCR, the bus files and,
// for the service, its systemd unit.
#pragma once
#include <string>

#include "common/hresult.h"
#include "platform/registry/registry.h"
#include "service/host/server_files.h"
#include "service/host/service_log.h"
#include "service/host/unit_manager.h"

namespace ratimo {

// Stops and deletes an installed service first; `asService` installs it anew and records
// `LocalService`, so the program later runs in service mode.
HRESULT RegisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                       const std::string& executable, bool asService, ServiceLog& log);

// Removes exactly what RegisterServer wrote; the HKCR AppID key itself stays.
HRESULT UnregisterServer(Registry& registry, const ServerFiles& files, UnitManager& units,
                         ServiceLog& log);

// Whether the program is registered as a service (`LocalService` present); REG_NOT_FOUND and
// the like when it is not registered at all.
RegStatus RegisteredAsService(Registry& registry, bool& asService);

}  // namespace ratimo
