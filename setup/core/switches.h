// vrxinst's command line: tokens that begin after "-" or "/", each recognised by its first letter
// in any case ("p", "s", "n", "u", "q"); a line that begins with "/p%d,%d" carries the build the
// installed suite must have at least and the package's own build.
#pragma once
#include <string>
#include <vector>

namespace ratimo::setup {

struct Switches {
  bool prepare = false;   // "p"
  bool complete = false;  // "s": completion of a new installation
  bool update = false;    // "n": completion of an update
  bool uninstall = false; // "u"
  bool quiet = false;     // "q"
  bool help = false;      // "--help"
  int requiredBuild = 0;  // a of "/p%d,%d"
  int packageBuild = 0;   // b of "/p%d,%d"

  bool AnyMode() const { return prepare || complete || update || uninstall; }
};

// The arguments as one command line, the way the program was started.
Switches ParseSwitches(const std::vector<std::string>& args);

// Why the switches cannot be run together, or "" when they can: an uninstall that should go on
// with a completion would remove what it then completes.
std::string ConflictText(const Switches& switches);

}  // namespace ratimo::setup
