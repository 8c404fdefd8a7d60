// The files that make the service known to the bus and to systemd, and where they live:
// below RATIMO_ROOT when it is set, else at the installed places.
#pragma once
#include <filesystem>
#include <string>

namespace ratimo {

struct ServerFiles {
  std::filesystem::path busService;  // activation: VRXService.Ratimo.service
  std::filesystem::path busPolicy;   // who may own and call the name
  std::filesystem::path actions;     // polkit's actions that guard the changing members
  std::filesystem::path unit;        // the systemd unit (service mode only)

  static ServerFiles Default();
};

inline constexpr const char* kUnitName = "vrxsvc.service";

// With `systemdService` the bus hands activation to the unit.
std::string BusServiceText(const std::string& executable, bool systemdService);
std::string BusPolicyText();
// Demand start only: no [Install] section. Sandboxed to what measuring, logging, optimising and
// the line check need.
std::string UnitText(const std::string& executable);

}  // namespace ratimo
