// The two things `lineprobe` does, through the library's exported functions.
#pragma once
#include <string>

namespace ratimo::probe::tool {

struct DiscoverOptions {
  std::string interface;
  std::string service;  // empty: any
  unsigned count = 0;   // offers to wait for; 0: the first
  bool json = false;
};

struct LoginOptions {
  std::string interface;
  std::string user;
  std::string password;
  std::string service;
  bool json = false;
};

// Exit status: 0 on success, 1 when the line did not answer as hoped or could not be used.
int Discover(const DiscoverOptions& options);
int Login(const LoginOptions& options);

}  // namespace ratimo::probe::tool
