// The program's switches: "-service", "-regserver", "-unregserver" (also with "/", in any case,
// as whole tokens), and the Linux-style "--help".
#pragma once
#include <string>
#include <vector>

namespace ratimo {

enum class HostAction { Run, RegServer, Service, UnregServer, Help };

// The first of "UnregServer" and "RegServer" decides; "Service" counts only without them.
HostAction ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, in German.
const char* HostUsage();

}  // namespace ratimo
