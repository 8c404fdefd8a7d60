/*
 * A scripted capture driver for tests. Queue calls add read results, and a handle's Read takes
 * them in order, blocking until one is queued or Wake is called. The driver and each of its
 * handles share one Shared block (mutex, condition variable, queue and flags) through a
 * shared_ptr, and handles write the filter values back into the driver. WaitUntilDrained lets a
 * test wait until every queued read has been taken and a reader is blocked again. Open returns the
 * scripted error, or else resets the wake flag and returns a new handle.
 */
#include "platform/capture/capture_fake.h"

#include <cstring>

namespace ratimo::fake {
namespace {

class FakeCaptureHandle final : public ICaptureHandle {
 public:
  FakeCaptureHandle(std::shared_ptr<FakeCaptureDriver::Shared> shared, FakeCaptureDriver& driver)
      : shared_(std::move(shared)), driver_(driver) {}

  bool SetFilter(std::uint32_t address, std::uint32_t netmask,
                 const std::array<std::uint8_t, 6>&) override {
    std::lock_guard lock(shared_->mutex);
    driver_.filterAddress = address;
    driver_.filterNetmask = netmask;
    return !shared_->failFilter;
  }

  ReadResult Read(std::span<std::uint8_t> buffer) override {
    std::unique_lock lock(shared_->mutex);
    // The waiting flag is set and announced before blocking, which is the condition
    // WaitUntilDrained waits for.
    shared_->waiting = true;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [this] { return shared_->woken || !shared_->reads.empty(); });
    shared_->waiting = false;
    // The wake flag is checked first and is cleared only by Open, so after Wake every Read returns
    // Woken even while reads are still queued.
    if (shared_->woken) return {ReadStatus::Woken, 0};
    auto read = std::move(shared_->reads.front());
    shared_->reads.pop_front();
    // Bytes beyond the buffer are lost: 10 queued bytes read into a 4-byte buffer copy 4 and drop
    // 6.
    const std::size_t length = std::min(read.bytes.size(), buffer.size());
    if (length) std::memcpy(buffer.data(), read.bytes.data(), length);
    // The status comes from the queued entry, so LinkDown and Failed entries come back with length
    // 0.
    return {read.status, length};
  }

  void Wake() override {
    std::lock_guard lock(shared_->mutex);
    shared_->woken = true;
    shared_->changed.notify_all();
  }

  ReadResult Flush(std::span<std::uint8_t> buffer) override {
    std::lock_guard lock(shared_->mutex);
    const std::size_t length = std::min(shared_->pending.size(), buffer.size());
    if (length) std::memcpy(buffer.data(), shared_->pending.data(), length);
    // Pending bytes are cleared even when the buffer held only part of them, and the status is
    // always Data.
    shared_->pending.clear();
    return {ReadStatus::Data, length};
  }

  std::string ErrorText() const override { return "read error: scripted"; }
  std::uint64_t Dropped() override { return 0; }

 private:
  std::shared_ptr<FakeCaptureDriver::Shared> shared_;
  // A reference, so the driver must outlive every handle it opened.
  FakeCaptureDriver& driver_;
};

}  // namespace

std::unique_ptr<ICaptureHandle> FakeCaptureDriver::Open(const std::string& device,
                                                        std::string& error) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->openError.empty()) {
    error = shared_->openError;
    return nullptr;
  }
  openedDevice = device;
  // A new handle starts unwoken, even if an earlier handle was woken.
  shared_->woken = false;
  return std::make_unique<FakeCaptureHandle>(shared_, *this);
}

void FakeCaptureDriver::FailOpen(std::string error) {
  std::lock_guard lock(shared_->mutex);
  shared_->openError = std::move(error);
}

void FakeCaptureDriver::FailFilter(bool fail) {
  std::lock_guard lock(shared_->mutex);
  shared_->failFilter = fail;
}

void FakeCaptureDriver::QueueRecords(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(shared_->mutex);
  shared_->reads.push_back({ICaptureHandle::ReadStatus::Data, std::move(bytes)});
  shared_->changed.notify_all();
}

void FakeCaptureDriver::QueueLinkDown() {
  std::lock_guard lock(shared_->mutex);
  shared_->reads.push_back({ICaptureHandle::ReadStatus::LinkDown, {}});
  shared_->changed.notify_all();
}

void FakeCaptureDriver::QueueFailure() {
  std::lock_guard lock(shared_->mutex);
  shared_->reads.push_back({ICaptureHandle::ReadStatus::Failed, {}});
  shared_->changed.notify_all();
}

void FakeCaptureDriver::SetPending(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(shared_->mutex);
  shared_->pending = std::move(bytes);
}

void FakeCaptureDriver::WaitUntilDrained() {
  std::unique_lock lock(shared_->mutex);
  // Both conditions are needed: an empty queue alone would return before the reader had finished
  // handling the last entry.
  shared_->changed.wait(lock, [this] { return shared_->reads.empty() && shared_->waiting; });
}

}  // namespace ratimo::fake
