// Watches telephone and modem lines for dial attempts that go down before they connect.
// Linux backend: ModemManager over D-Bus where it runs; otherwise the monitor runs with no
// lines, so failed dials seen by the dial-up monitor are still reported.
#pragma once
#include <cstdint>
#include <functional>

namespace ratimo {

class ITelephonyMonitor {
 public:
  // Runs on the service's event loop: a call went down while dialing, `disconnectMode` says why.
  using FailedDialHandler = std::function<void(std::uint32_t disconnectMode)>;

  virtual ~ITelephonyMonitor() = default;
  // Starting while running stops first. True when at least one line is watched; the monitor
  // runs (Running()) even with no lines.
  virtual bool Start(FailedDialHandler onFailedDial) = 0;
  // Forgets every line and call; harmless when not running.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

}  // namespace ratimo
