// A capture driver whose reads a test scripts: record bytes, link-down spells and failures.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/capture/capture_driver.h"

namespace ratimo::fake {

class FakeCaptureDriver final : public ICaptureDriver {
 public:
  std::unique_ptr<ICaptureHandle> Open(const std::string& device, std::string& error) override;

  // Later opens fail with `error` ("" opens again).
  void FailOpen(std::string error);
  void FailFilter(bool fail);
  // What the handle's reads return, in order; with nothing queued a read waits.
  void QueueRecords(std::vector<std::uint8_t> bytes);
  void QueueLinkDown();
  void QueueFailure();
  // What the next Flush hands out (records bytes), once.
  void SetPending(std::vector<std::uint8_t> bytes);
  // Waits until every queued read was taken and the reader is waiting for more.
  void WaitUntilDrained();

  std::string openedDevice;
  std::uint32_t filterAddress = 0;
  std::uint32_t filterNetmask = 0;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

struct FakeCaptureDriver::Shared {
  struct Read {
    ICaptureHandle::ReadStatus status;
    std::vector<std::uint8_t> bytes;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Read> reads;
  bool waiting = false;
  bool woken = false;
  std::string openError;
  bool failFilter = false;
  std::vector<std::uint8_t> pending;
};

}  // namespace ratimo::fake
