// LAN mode on Linux: a capture thread reads the statistics records of the capture driver and
// keeps the rates and the running record of the adapter.
#pragma once
#include <atomic>
#include <mutex>
#include <span>
#include <thread>

#include "engine/capture_source.h"
#include "platform/capture/capture_driver.h"
#include "platform/capture/capture_records.h"
#include "platform/clock.h"

namespace ratimo {

class CLanCaptureSource final : public CCaptureSource {
 public:
  CLanCaptureSource(ICaptureDriver& driver, const IClock& clock) : driver_(driver), clock_(clock) {}
  ~CLanCaptureSource() override;
  CLanCaptureSource(const CLanCaptureSource&) = delete;
  CLanCaptureSource& operator=(const CLanCaptureSource&) = delete;

  int Open(const AdapterInfo& adapter) override;
  void Rates(std::int32_t& rx, std::int32_t& tx) override;
  std::int64_t RecordStart() override;
  std::optional<CConnectionInfo> RecordCopy() override;
  std::unique_ptr<CConnectionInfo> Snapshot() override;
  std::unique_ptr<CConnectionInfo> FinalRecord() override;
  bool Running() override { return running_; }
  bool Failed() override { return failed_; }
  const AdapterInfo& Adapter() const override { return adapter_; }
  const std::string& ErrorText() const override { return errorText_; }

 private:
  void CaptureLoop();
  // The statistics step for every record of `bytes`; the lock is held.
  void AccountRecords(std::span<const std::uint8_t> bytes);
  void Account(const capture::RecordHeader& header, const capture::StatsCounts& counts);
  // Takes what the driver counted since its last record into the running record; the lock
  // is held.
  void FlushPending();
  std::unique_ptr<CConnectionInfo> NewRecord() const;
  // The text of an adapter that cannot be opened or read, with the driver's `message`.
  std::string AdapterErrorText(const std::string& message) const;
  void ZeroRates();

  ICaptureDriver& driver_;
  const IClock& clock_;
  std::unique_ptr<ICaptureHandle> capture_;
  AdapterInfo adapter_;
  std::string errorText_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> failed_{false};  // set once errorText_ holds the reason

  std::mutex mutex_;  // guards what follows, between the capture thread and the engine
  std::uint32_t lastSeconds_ = 0;
  std::uint32_t lastMicroseconds_ = 0;
  std::uint64_t totals_[3] = {};
  std::unique_ptr<CConnectionInfo> record_;

  std::atomic<std::int32_t> rates_[3] = {};
};

}  // namespace ratimo
