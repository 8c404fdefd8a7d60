// Runs a program to its end and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace ratimo::rig {

struct ProcessResult {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with argv; standard input is /dev/null.
ProcessResult runProcess(const std::vector<std::string>& argv);

}  // namespace ratimo::rig
