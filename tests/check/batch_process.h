// orvelcheck --batch as a process inside a namespace, with a machine root of its own.
#pragma once
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/check/pppd_stand_in.h"
#include "tests/rig/process.h"
#include "tests/rig/rig.h"

namespace ratimo::check::test {

struct BatchRun {
  int status = -1;
  std::vector<std::string> lines;  // standard output
  std::string err;

  const std::string& Last() const {
    static const std::string none;
    return lines.empty() ? none : lines.back();
  }
  bool Has(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// Runs `orvelcheck --batch args...` in `ns` with RATIMO_ROOT set to `root` and the pppd
// stand-in first on its PATH; `as` goes before the program (a user to run as), `program`
// replaces the built one.
inline BatchRun RunBatchProcess(const rig::Netns& ns, const std::filesystem::path& root,
                                const std::vector<std::string>& args = {}, const std::vector<std::string>& as = {},
                                const std::string& program = ORVELCHECK) {
  setenv("RATIMO_ROOT", root.c_str(), 1);
  WritePppdStandIn(root / "bin");
  std::vector<std::string> argv{"ip", "netns", "exec", ns.name(), "env",
                                "PATH=" + (root / "bin").string() + ":" + std::getenv("PATH")};
  argv.insert(argv.end(), as.begin(), as.end());
  argv.push_back(program);
  argv.push_back("--batch");
  argv.insert(argv.end(), args.begin(), args.end());
  const rig::ProcessResult result = rig::runProcess(argv);
  BatchRun run{result.status, {}, result.err};
  std::size_t start = 0;
  for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
    run.lines.push_back(result.out.substr(start, end - start));
  return run;
}

// The program as a plain user runs it: a copy with its probe library where any user may go (a
// build tree below /root would not do) and a machine root any user may write into, removed
// with this object. `as` runs it as "nobody" without inherited capabilities.
class PlainUserCopy {
 public:
  PlainUserCopy() {
    namespace fs = std::filesystem;
    char folder[] = "/tmp/orvelcheck-user-XXXXXX";
    if (!mkdtemp(folder)) return;
    place = folder;
    fs::permissions(place, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    program = place / "orvelcheck";
    root = place / "root";
    fs::copy_file(ORVELCHECK, program);
    fs::copy_file(LINEPROBE3_LIBRARY, place / fs::path(LINEPROBE3_LIBRARY).filename());
    ready = std::system(("patchelf --set-rpath '" + place.string() + "' '" + program.string() + "'").c_str()) == 0;
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
  }
  ~PlainUserCopy() {
    if (!place.empty()) std::filesystem::remove_all(place);
  }
  PlainUserCopy(const PlainUserCopy&) = delete;
  PlainUserCopy& operator=(const PlainUserCopy&) = delete;

  // The raw-socket capability, all the wizard needs.
  bool GrantRawSockets() const {
    return std::system(("setcap cap_net_raw+ep '" + program.string() + "'").c_str()) == 0;
  }

  std::filesystem::path place, program, root;
  bool ready = false;
  const std::vector<std::string> as{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                    "--inh-caps=-all"};
};

// Where the run's log lands below the root (the user's data folder).
inline std::filesystem::path LogFileBelow(const std::filesystem::path& root) {
  return root / "home/root/.local/share/ratimo/OrvelCheck.txt";
}

}  // namespace ratimo::check::test
