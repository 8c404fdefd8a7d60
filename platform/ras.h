// Dial-up (PPP) connections as the engine and the service watch them.
// Linux backend: PPP links seen over rtnetlink; a link that is up is a connection.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ratimo {

// One subscription to connections coming and going.
class IRasNotifier {
 public:
  enum class Event { Connected, Disconnected, Timeout, Stopped, Failed };

  virtual ~IRasNotifier() = default;
  // False when changes cannot be announced: the caller polls instead.
  virtual bool Registered() const = 0;
  // Blocks until a change, the timeout (negative = none) or Stop().
  virtual Event Wait(std::chrono::milliseconds timeout) = 0;
  // Any thread: this and every later Wait returns Stopped at once.
  virtual void Stop() = 0;
};

class IRasConnections {
 public:
  virtual ~IRasConnections() = default;
  // Connections that are up now.
  virtual int CountActive() = 0;
  // Their entry names, oldest first.
  virtual std::vector<std::string> ActiveEntryNames() = 0;
  virtual std::unique_ptr<IRasNotifier> Subscribe() = 0;
};

}  // namespace ratimo
