// lineprobe: checks a DSL line from the command line with the access probe library.
//   lineprobe discover IFACE [--service S] [--count N] [--json]
//   lineprobe login IFACE --user U --password P [--service S] [--json]
//   lineprobe get IFACE URL --user U --password P [--dir D] [--service S] [--json]
//   lineprobe post IFACE URL --file F --user U --password P [--prefix LINE] [--service S] [--json]
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probe/tool/commands.h"

namespace {

using namespace ratimo::probe::tool;

// Usage errors exit with 2, apart from kExitFailed's 1.
constexpr int kExitUsage = 2;

// With an empty problem, only the synopsis is printed, as for --help.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "lineprobe: %s\n", problem.c_str());
  std::fprintf(stderr,
               "Aufruf:\n"
               "  lineprobe discover SCHNITTSTELLE [--service DIENST] [--count N] [--json]\n"
               "  lineprobe login SCHNITTSTELLE --user NAME --password KENNWORT [--service DIENST] [--json]\n"
               "  lineprobe get SCHNITTSTELLE URL --user NAME --password KENNWORT [--dir ORDNER]\n"
               "                [--service DIENST] [--json]\n"
               "  lineprobe post SCHNITTSTELLE URL --file DATEI --user NAME --password KENNWORT\n"
               "                [--prefix ZEILE] [--service DIENST] [--json]\n");
  return kExitUsage;
}

// Only 1 to 6 decimal digits are accepted, so the value always fits: "007" gives 7, and "", "-1"
// or "1234567" give nothing.
std::optional<unsigned> Count(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}

// The options each command takes with a value.
std::set<std::string> ValueOptions(const std::string& command) {
  if (command == "discover") return {"--service", "--count"};
  if (command == "login") return {"--service", "--user", "--password"};
  if (command == "get") return {"--service", "--user", "--password", "--dir"};
  // Reached only for post, since main rejects other commands first.
  return {"--service", "--user", "--password", "--file", "--prefix"};
}

bool Positional(const std::vector<std::string>& args, std::size_t at) {
  // True when the argument exists and does not start with "--".
  return at < args.size() && args[at].rfind("--", 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return Usage("");
  const std::string command = args[0];
  if (command != "discover" && command != "login" && command != "get" && command != "post")
    return Usage("unbekannter Befehl: " + command);
  if (!Positional(args, 1)) return Usage("die Schnittstelle fehlt");
  const bool transfer = command == "get" || command == "post";
  if (transfer && !Positional(args, 2)) return Usage("die URL fehlt");

  DiscoverOptions discover;
  TransferOptions options;
  LoginOptions& login = options.login;
  discover.interface = login.interface = args[1];
  if (transfer) options.url = args[2];
  const std::set<std::string> takesValue = ValueOptions(command);
  std::set<std::string> given;
  // Options start after the interface, or after the URL for get and post.
  for (std::size_t i = transfer ? 3 : 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    // --json takes no value and is accepted by every command.
    if (option == "--json") {
      discover.json = login.json = true;
      continue;
    }
    // An option that exists but not for this command is refused too, such as --count for login.
    if (!takesValue.count(option)) return Usage("unbekannte Option: " + option);
    if (i + 1 >= args.size()) return Usage("Wert fehlt für " + option);
    // The next argument is always taken as the value, even one starting with "--": "--user --json"
    // sets the user to "--json". A repeated option's last value wins.
    const std::string& value = args[++i];
    given.insert(option);
    if (option == "--service") {
      discover.service = login.service = value;
    } else if (option == "--count") {
      const auto count = Count(value);
      if (!count) return Usage("--count erwartet eine Zahl von 0 bis 999999");
      discover.count = *count;
    } else if (option == "--user") {
      login.user = value;
    } else if (option == "--password") {
      login.password = value;
    } else if (option == "--dir") {
      options.folder = value;
    } else if (option == "--file") {
      options.file = value;
    } else {
      // The only value option left in any command's set is --prefix.
      options.prefix = value;
      options.havePrefix = true;
    }
  }
  if (command == "discover") return Discover(discover);
  // The account is required only after parsing and only for the commands that log in.
  if (!given.count("--user") || !given.count("--password")) return Usage(command + " braucht --user und --password");
  if (command == "login") return Login(login);
  if (command == "get") return Get(options);
  // Checked after the account, so a post without either is told about the account first.
  if (!given.count("--file")) return Usage("post braucht --file");
  return Post(options);
}
