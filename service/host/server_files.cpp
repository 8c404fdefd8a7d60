/*
 * Renders the bus activation file, the bus policy and the systemd unit, and derives their default
 * paths below SystemRoot(). The activation file names the bus name and the quoted executable. In
 * service mode it hands activation to the unit. The policy lets only root own the name and opens
 * four interfaces on it to every caller.
 */
#include "service/host/server_files.h"

#include "common/iratimo.h"
#include "common/line_config_bus.h"
#include "platform/paths.h"

namespace ratimo {
namespace {

// Exec lines of both file kinds take double quotes around a path with blanks.
std::string Quoted(const std::string& path) { return '"' + path + '"'; }

}  // namespace

ServerFiles ServerFiles::Default() {
  // With a root of "/", busService becomes /usr/share/dbus-1/system-services/ followed by the bus
  // name and ".service".
  const auto root = SystemRoot();
  const std::string bus = service_ids::kBusName;
  // The paths are listed in the field order of ServerFiles: busService, busPolicy, actions, unit.
  return {root / "usr/share/dbus-1/system-services" / (bus + ".service"),
          root / "usr/share/dbus-1/system.d" / (bus + ".conf"),
          root / "usr/share/polkit-1/actions/de.orvel.ratimo.policy", root / "etc/systemd/system" / kUnitName};
}

std::string BusServiceText(const std::string& executable, bool systemdService) {
  std::string text = "[D-BUS Service]\nName=" + std::string(service_ids::kBusName) +
                     "\nExec=" + Quoted(executable) + "\nUser=root\n";
  // Without this line the bus starts the executable itself as root; with it, the bus asks systemd
  // to start vrxsvc.service.
  if (systemdService) text += "SystemdService=" + std::string(kUnitName) + "\n";
  return text;
}

std::string BusPolicyText() {
  const std::string name = service_ids::kBusName;
  // A shared prefix; each policy line below completes it with an interface name and the closing
  // quote.
  const std::string to = "<allow send_destination=\"" + name + "\" send_interface=\"";
  // The default context is opened only for the service's interface, the line-configuration
  // interface, introspection and peer.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <policy user=\"root\">\n"
         "    <allow own=\"" + name + "\"/>\n"
         "  </policy>\n"
         "  <policy context=\"default\">\n"
         "    " + to + service_ids::kInterface + "\"/>\n"
         "    " + to + line_config_bus::kInterface + "\"/>\n"
         "    " + to + "org.freedesktop.DBus.Introspectable\"/>\n"
         "    " + to + "org.freedesktop.DBus.Peer\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string UnitText(const std::string& executable) {
  // With Type=dbus, systemd counts the service as started once it holds BusName.
  // ProtectSystem=strict leaves writable only the state directory and /etc/sysctl.d, whose "-"
  // lets a missing folder pass. The later SystemCallFilter lines refine the first: the "~" line
  // denies the listed groups, and bpf is allowed on its own.
  return "[Unit]\n"
         "Description=" + std::string(service_ids::kServiceName) + " (Orvel Ratimo)\n"
         "\n"
         "[Service]\n"
         "Type=dbus\n"
         "BusName=" + service_ids::kBusName + "\n"
         "ExecStart=" + Quoted(executable) + "\n"
         "NotifyAccess=main\n"
         // The registry and the volume log; the sysctl drop-in of the optimisation.
         "StateDirectory=ratimo\n"
         "StateDirectoryMode=0755\n"
         "ReadWritePaths=-/etc/sysctl.d\n"
         "UMask=0022\n"
         // Raw sockets for the line check and the measurement, network administration for
         // the adapters, eBPF for counting the LAN traffic in the kernel; nothing else of
         // root's power.
         "CapabilityBoundingSet=CAP_NET_RAW CAP_NET_ADMIN CAP_BPF\n"
         "NoNewPrivileges=yes\n"
         "ProtectSystem=strict\n"
         "ProtectHome=yes\n"
         "PrivateTmp=yes\n"
         "PrivateDevices=yes\n"
         "DevicePolicy=closed\n"
         "ProtectKernelTunables=yes\n"
         "ProtectKernelModules=yes\n"
         "ProtectKernelLogs=yes\n"
         "ProtectControlGroups=yes\n"
         "ProtectClock=yes\n"
         "ProtectHostname=yes\n"
         "ProtectProc=invisible\n"
         "PrivateMounts=yes\n"
         "KeyringMode=private\n"
         "RemoveIPC=yes\n"
         "RestrictAddressFamilies=AF_NETLINK AF_PACKET AF_UNIX AF_INET AF_INET6\n"
         "RestrictNamespaces=yes\n"
         "RestrictRealtime=yes\n"
         "RestrictSUIDSGID=yes\n"
         "LockPersonality=yes\n"
         "MemoryDenyWriteExecute=yes\n"
         "SystemCallArchitectures=native\n"
         "SystemCallFilter=@system-service\n"
         "SystemCallFilter=~@privileged @resources\n"
         "SystemCallFilter=bpf\n"
         "SystemCallErrorNumber=EPERM\n";
}

}  // namespace ratimo
