// An HTTP server with the behaviours lighttpd does not show: a body that trickles, a server
// that stalls, chunked and unknown-length pages, link loops and hostile link names. It runs in
// a network namespace on kernel sockets; each connection has its own thread.
#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/rig/rig.h"

namespace ratimo::probe::test {

class ScriptedServer {
 public:
  ScriptedServer(const rig::Netns& ns, const char* address, std::uint16_t port);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Request targets in arrival order, and the number of connections accepted.
  std::vector<std::string> Targets() const;
  std::size_t Connections() const;

  // The bodies it serves, for comparing stored files.
  static std::string Body(const std::string& target);

 private:
  void Accept();
  void Serve(int fd);
  bool Wait(int fd, int timeoutMs) const;  // false when stopping

  int listen_;
  int stop_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::size_t connections_ = 0;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace ratimo::probe::test
