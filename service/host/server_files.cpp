#include "service/host/server_files.h"

#include "common/iratimo.h"
#include "platform/paths.h"

namespace ratimo {
namespace {

// Exec lines of both file kinds take double quotes around a path with blanks.
std::string Quoted(const std::string& path) { return '"' + path + '"'; }

}  // namespace

ServerFiles ServerFiles::Default() {
  const auto root = SystemRoot();
  const std::string bus = service_ids::kBusName;
  return {root / "usr/share/dbus-1/system-services" / (bus + ".service"),
          root / "usr/share/dbus-1/system.d" / (bus + ".conf"),
          root / "usr/share/polkit-1/actions/de.orvel.ratimo.policy", root / "etc/systemd/system" / kUnitName};
}

std::string BusServiceText(const std::string& executable, bool systemdService) {
  std::string text = "[D-BUS Service]\nName=" + std::string(service_ids::kBusName) +
                     "\nExec=" + Quoted(executable) + "\nUser=root\n";
  if (systemdService) text += "SystemdService=" + std::string(kUnitName) + "\n";
  return text;
}

std::string BusPolicyText() {
  const std::string name = service_ids::kBusName;
  const std::string to = "<allow send_destination=\"" + name + "\" send_interface=\"";
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <policy user=\"root\">\n"
         "    <allow own=\"" + name + "\"/>\n"
         "  </policy>\n"
         "  <policy context=\"default\">\n"
         "    " + to + service_ids::kInterface + "\"/>\n"
         "    " + to + "org.freedesktop.DBus.Introspectable\"/>\n"
         "    " + to + "org.freedesktop.DBus.Peer\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string UnitText(const std::string& executable) {
  return "[Unit]\n"
         "Description=" + std::string(service_ids::kServiceName) + " (Orvel Ratimo)\n"
         "\n"
         "[Service]\n"
         "Type=dbus\n"
         "BusName=" + service_ids::kBusName + "\n"
         "ExecStart=" + Quoted(executable) + "\n"
         "NotifyAccess=main\n";
}

}  // namespace ratimo
