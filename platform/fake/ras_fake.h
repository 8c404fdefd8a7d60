// Dial-up connections that a test opens, closes and fails by hand.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ras.h"

namespace ratimo::fake {

class FakeRas final : public IRasConnections {
 public:
  FakeRas();
  ~FakeRas() override;

  int CountActive() override;
  std::vector<std::string> ActiveEntryNames() override;
  std::unique_ptr<IRasNotifier> Subscribe() override;

  // Each announces itself to every subscriber.
  void Connect(const std::string& entryName);
  void Disconnect(const std::string& entryName);
  // A dial attempt that never came up.
  void FailDial();
  // Later subscriptions cannot announce (the watcher then polls).
  void SetRegistered(bool registered);
  // Changes the connections without announcing anything.
  void SetSilently(std::vector<std::string> entryNames);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace ratimo::fake
