// lineprobe: checks a DSL line from the command line with the access probe library.
//   lineprobe discover IFACE [--service S] [--count N] [--json]
//   lineprobe login IFACE --user U --password P [--service S] [--json]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "probe/tool/commands.h"

namespace {

using namespace ratimo::probe::tool;

constexpr int kExitUsage = 2;

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "lineprobe: %s\n", problem);
  std::fprintf(stderr,
               "Aufruf:\n"
               "  lineprobe discover SCHNITTSTELLE [--service DIENST] [--count N] [--json]\n"
               "  lineprobe login SCHNITTSTELLE --user NAME --password KENNWORT [--service DIENST] [--json]\n");
  return kExitUsage;
}

std::optional<unsigned> Count(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return Usage(nullptr);
  const std::string command = args[0];
  if (command != "discover" && command != "login") return Usage(("unbekannter Befehl: " + command).c_str());
  if (args.size() < 2 || args[1].rfind("--", 0) == 0) return Usage("die Schnittstelle fehlt");

  DiscoverOptions discover;
  LoginOptions login;
  discover.interface = login.interface = args[1];
  bool haveUser = false, havePassword = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--json") {
      discover.json = login.json = true;
      continue;
    }
    const bool takesValue = option == "--service" || (command == "discover" && option == "--count") ||
                            (command == "login" && (option == "--user" || option == "--password"));
    if (!takesValue) return Usage(("unbekannte Option: " + option).c_str());
    if (i + 1 >= args.size()) return Usage(("Wert fehlt für " + option).c_str());
    const std::string& value = args[++i];
    if (option == "--service") {
      discover.service = login.service = value;
    } else if (option == "--count") {
      const auto count = Count(value);
      if (!count) return Usage("--count erwartet eine Zahl von 0 bis 999999");
      discover.count = *count;
    } else if (option == "--user") {
      login.user = value;
      haveUser = true;
    } else {
      login.password = value;
      havePassword = true;
    }
  }
  if (command == "discover") return Discover(discover);
  if (!haveUser || !havePassword) return Usage("login braucht --user und --password");
  return Login(login);
}
