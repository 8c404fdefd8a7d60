// Programs that setup starts: waited for, with their exit status; or left running.
#pragma once
#include <string>
#include <vector>

namespace ratimo::setup {

struct ProcessResult {
  bool started = false;
  int status = -1;     // exit status; -1 when it did not end normally
  std::string output;  // standard output, when asked for
};

ProcessResult RunAndWait(const std::vector<std::string>& argv, bool captureOutput = false);

// Started in a session of its own and not waited for.
bool StartDetached(const std::vector<std::string>& argv);

// "a b c" for messages.
std::string CommandText(const std::vector<std::string>& argv);

}  // namespace ratimo::setup
