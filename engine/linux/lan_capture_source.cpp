/*
 * Runs a capture thread over the driver's statistics records. Open opens and filters the device,
 * resets the totals and the record, and starts CaptureLoop, which adds each record's byte counts
 * to the totals, the rates and the running record under mutex_. Snapshot and FinalRecord first
 * flush what the driver still holds, then hand the record over. FinalRecord also stops and joins
 * the thread before the handle is released, and both the destructor and Open call it first. The
 * rates are atomics, read without the lock.
 */
#include "engine/linux/lan_capture_source.h"

#include <limits>
#include <vector>

namespace ratimo {
namespace {

// One read takes up to this many bytes of records.
constexpr std::size_t kReadBufferSize = 256000;

// Every occurrence is removed; the search goes on from where the removed part began.
std::string RemoveAll(std::string text, const std::string& part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
    text.erase(at, part.size());
  return text;
}

// bytes * 10^6 / intervalUs, limited to the 32-bit rate range.
std::int32_t RatePerSecond(std::uint64_t bytes, std::int64_t intervalUs) {
  // Called only with a positive interval; 1500 bytes over 500000 us give 3000.
  const unsigned __int128 rate =
      static_cast<unsigned __int128>(bytes) * 1'000'000 / static_cast<std::uint64_t>(intervalUs);
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return rate > kMax ? kMax : static_cast<std::int32_t>(rate);
}

}  // namespace

// Stops and joins the thread before the members it uses are destroyed; the last record is dropped.
CLanCaptureSource::~CLanCaptureSource() { FinalRecord(); }

std::unique_ptr<CConnectionInfo> CLanCaptureSource::NewRecord() const {
  auto record = std::make_unique<CConnectionInfo>();
  record->start = clock_.WallSeconds();
  record->name = adapter_.description;
  return record;
}

void CLanCaptureSource::ZeroRates() {
  for (auto& rate : rates_) rate = 0;
}

std::string CLanCaptureSource::AdapterErrorText(const std::string& message) const {
  char text[1024];
  std::snprintf(text, sizeof text,
                "Der Netzwerkadapter '%s' konnte nicht geöffnet werden!\n\n  %s\n  %s",
                adapter_.description.c_str(),
                RemoveAll(adapter_.captureDevice, "KSPacket_").c_str(), message.c_str());
  return text;
}

int CLanCaptureSource::Open(const AdapterInfo& adapter) {
  // Reopening first ends any running capture and discards its record.
  FinalRecord();
  errorText_.clear();
  failed_ = false;
  adapter_ = adapter;
  std::string message;
  capture_ = driver_.Open(adapter.captureDevice, message);
  if (!capture_) {
    errorText_ = AdapterErrorText(message);
    return -1;
  }
  if (!capture_->SetFilter(adapter.address, adapter.netmask, adapter.hardwareAddress)) {
    errorText_ = "Der IP-Adressenfilter konnte nicht gesetzt werden.";
    // The handle is released so a later FinalRecord or Snapshot has nothing to flush.
    capture_.reset();
    return -4;
  }
  {
    std::lock_guard lock(mutex_);
    // With zero last timestamps the first record's interval spans its whole timestamp, so its rate
    // comes out near 0 instead of spanning the gap since an earlier open.
    lastSeconds_ = lastMicroseconds_ = 0;
    for (auto& total : totals_) total = 0;
    record_ = NewRecord();
  }
  stopping_ = false;
  // Set before the thread starts so Running reports true at once; stopping_ is cleared so an
  // earlier stop does not end the new loop.
  running_ = true;
  try {
    thread_ = std::thread([this] { CaptureLoop(); });
  } catch (const std::system_error&) {
    running_ = false;
    errorText_ = "Der Thread konnte nicht gestartet werden.";
    // Same clean-up as a failed filter, plus the fresh record.
    capture_.reset();
    std::lock_guard lock(mutex_);
    record_.reset();
    return -5;
  }
  return 0;
}

void CLanCaptureSource::CaptureLoop() {
  std::vector<std::uint8_t> buffer(kReadBufferSize);
  while (!stopping_) {
    const auto read = capture_->Read(buffer);
    // A failed read ends the loop; running_ then turns false with failed_ set.
    if (read.status == ICaptureHandle::ReadStatus::Failed) {
      // Nothing is measured any more: no rate may stay behind, and the engine tells why.
      ZeroRates();
      errorText_ = AdapterErrorText(capture_->ErrorText());
      failed_ = true;
      break;
    }
    if (read.status == ICaptureHandle::ReadStatus::LinkDown) {
      ZeroRates();  // nothing passes a link that is down; reading goes on until it is back
      continue;
    }
    // Any other status carries no records; the loop reads again after checking stopping_.
    if (read.status != ICaptureHandle::ReadStatus::Data) continue;
    // Locked per buffer, so Snapshot and FinalRecord never see a buffer half accounted.
    std::lock_guard lock(mutex_);
    AccountRecords(std::span(buffer.data(), read.length));
  }
  running_ = false;
}

void CLanCaptureSource::AccountRecords(std::span<const std::uint8_t> bytes) {
  capture::WalkRecords(bytes, [this](const capture::RecordHeader& header,
                                     std::span<const std::uint8_t> data) {
    // Records whose data parse as no statistics are skipped.
    if (auto counts = capture::ParseStats(data)) Account(header, *counts);
  });
}

void CLanCaptureSource::FlushPending() {
  if (!capture_) return;
  std::uint8_t buffer[256];
  // Flush fills at most this 256-byte buffer with what the driver has counted since its last
  // record.
  const auto read = capture_->Flush(buffer);
  if (read.status == ICaptureHandle::ReadStatus::Data)
    AccountRecords(std::span(buffer, read.length));
}

void CLanCaptureSource::Account(const capture::RecordHeader& header,
                                const capture::StatsCounts& counts) {
  for (int i = 0; i < 3; ++i) totals_[i] += counts.bytes[i];
  // Microseconds between record timestamps: 10 s 200000 us after 9 s 700000 us gives 1000000 -
  // 500000 = 500000.
  const std::int64_t interval =
      (std::int64_t{header.seconds} - lastSeconds_) * 1'000'000 +
      (std::int64_t{header.microseconds} - lastMicroseconds_);
  lastSeconds_ = header.seconds;
  lastMicroseconds_ = header.microseconds;
  // A timestamp that did not advance gives no rate, but its bytes still count.
  for (int i = 0; i < 3; ++i)
    rates_[i] = interval > 0 ? RatePerSecond(counts.bytes[i], interval) : 0;
  // Without a record only the totals and rates move.
  if (!record_) return;
  const std::int64_t now = clock_.WallSeconds();
  if (now >= record_->start) record_->duration = now - record_->start;
  record_->rxBytes += counts.bytes[capture::kReceived];
  record_->txBytes += counts.bytes[capture::kTransmitted];
}

void CLanCaptureSource::Rates(std::int32_t& rx, std::int32_t& tx) {
  rx = rates_[capture::kReceived];
  tx = rates_[capture::kTransmitted];
}

std::int64_t CLanCaptureSource::RecordStart() {
  std::lock_guard lock(mutex_);
  return record_ ? record_->start : 0;
}

std::optional<CConnectionInfo> CLanCaptureSource::RecordCopy() {
  std::lock_guard lock(mutex_);
  if (!record_) return std::nullopt;
  return *record_;
}

std::unique_ptr<CConnectionInfo> CLanCaptureSource::Snapshot() {
  std::lock_guard lock(mutex_);
  // Flushed under the lock so the driver's pending counts go into the record handed over, not the
  // fresh one.
  FlushPending();
  auto taken = std::move(record_);
  for (auto& total : totals_) total = 0;
  // A fresh record only while a device is open; after a close the holder stays empty.
  if (capture_) record_ = NewRecord();
  return taken;
}

std::unique_ptr<CConnectionInfo> CLanCaptureSource::FinalRecord() {
  stopping_ = true;
  // The handle is woken so a blocked loop can see stopping_ and the join can finish.
  if (capture_) capture_->Wake();
  if (thread_.joinable()) thread_.join();
  running_ = false;
  std::unique_ptr<CConnectionInfo> taken;
  {
    std::lock_guard lock(mutex_);
    // Flushed after the join, so no capture thread accounts at the same time.
    FlushPending();
    if (record_) {
      const std::int64_t now = clock_.WallSeconds();
      if (now >= record_->start) record_->duration = now - record_->start;
    }
    taken = std::move(record_);
  }
  ZeroRates();
  // Released last, after the flush that still reads from it.
  capture_.reset();
  return taken;
}

}  // namespace ratimo
