// What `lineprobe` does, through the library's exported functions.
#pragma once
#include <string>

#include "probe/tool/session.h"

namespace ratimo::probe::tool {

struct DiscoverOptions {
  std::string interface;
  std::string service;  // empty: any
  unsigned count = 0;   // offers to wait for; 0: the first
  bool json = false;
};

// Exit status: 0 on success, 1 when the line did not answer as hoped or could not be used.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

int Discover(const DiscoverOptions& options);
int Login(const LoginOptions& options);

// A download or a report post over the probe's own TCP/IP on the logged-in session.
struct TransferOptions {
  LoginOptions login;
  std::string url;
  std::string folder = ".";  // where fetched documents and the post's answer go
  std::string file;          // post: the report body
  std::string prefix;        // post: the line before the body
  bool havePrefix = false;
};
int Get(const TransferOptions& options);
int Post(const TransferOptions& options);

}  // namespace ratimo::probe::tool
