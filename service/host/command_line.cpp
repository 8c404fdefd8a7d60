/*
 * Reduces the program's arguments to one host action. "--help" or "-h" as a whole argument wins at
 * once. Otherwise the arguments are joined with blanks, cut into tokens after each "-" or "/", and
 * those tokens are compared case-insensitively as whole words.
 */
#include "service/host/command_line.h"

#include <strings.h>

#include <string_view>

namespace ratimo {
namespace {

// Every text that follows a "-" or "/", up to the next blank, tab or the end.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Every dash or slash starts a token, even one inside an argument: "-reg/server" yields
    // "reg/server" and "server", and "--service" yields "-service" and "service", so the latter
    // still selects Service.
    if (line[i] != '-' && line[i] != '/') continue;
    const std::size_t end = line.find_first_of(" \t", i + 1);
    tokens.push_back(line.substr(i + 1, (end == std::string_view::npos ? line.size() : end) - i - 1));
  }
  return tokens;
}

bool Is(std::string_view token, std::string_view keyword) {
  // Length is checked first, so only whole tokens match; "RegServerX" is not "RegServer".
  return token.size() == keyword.size() && strncasecmp(token.data(), keyword.data(), keyword.size()) == 0;
}

}  // namespace

HostAction ParseCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") return HostAction::Help;
    line += arg;
    line += ' ';
  }
  const auto tokens = Tokens(line);
  // Token order decides between the two registration switches: "-regserver -unregserver" gives
  // RegServer, because its token comes first.
  for (auto token : tokens) {
    if (Is(token, "UnregServer")) return HostAction::UnregServer;
    if (Is(token, "RegServer")) return HostAction::RegServer;
  }
  // Service is looked for only after no token named either registration switch.
  for (auto token : tokens)
    if (Is(token, "Service")) return HostAction::Service;
  // With no recognised switch the program runs as the server.
  return HostAction::Run;
}

const char* HostUsage() {
  return "Aufruf: vrxsvc [-service | -regserver | -unregserver | --help]\n"
         "Der Dienst VRXService stellt das Objekt VRXService.Ratimo auf dem Systembus bereit.\n"
         "  ohne Schalter  den Dienst ausführen (vom Systembus oder von systemd gestartet)\n"
         "  -service       als Systemdienst registrieren (systemd-Unit, Busdienst, Richtlinie)\n"
         "  -regserver     als bei Bedarf gestarteten Server registrieren (Busdienst, Richtlinie)\n"
         "  -unregserver   alle Registrierungen entfernen\n"
         "  --help         diesen Text zeigen\n"
         "Die Schalter gelten auch mit \"/\" und in beliebiger Schreibweise.\n"
         "Mit gesetztem RATIMO_ROOT liegen alle Dateien darunter, und der Bus ist der aus\n"
         "DBUS_SYSTEM_BUS_ADDRESS.\n";
}

}  // namespace ratimo
