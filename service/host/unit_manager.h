// The service as systemd knows it: installed while its unit file exists. systemctl is asked to
// stop it and to reload only where systemd runs this machine (not below RATIMO_ROOT).
#pragma once
#include <filesystem>
#include <string>

namespace ratimo {

class UnitManager {
 public:
  UnitManager(std::filesystem::path unitFile, bool useSystemctl)
      : unitFile_(std::move(unitFile)), useSystemctl_(useSystemctl) {}
  // Whether systemd runs the machine and RATIMO_ROOT is unset.
  static bool SystemdManagesRoot();

  bool Installed() const;
  bool Install(const std::string& unitText);
  // Stops a running service; true when nothing runs afterwards.
  bool Stop();
  bool Delete();

 private:
  bool Systemctl(const char* verb, bool withUnit);

  std::filesystem::path unitFile_;
  bool useSystemctl_;
};

}  // namespace ratimo
