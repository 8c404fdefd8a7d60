// The packet capture driver as the LAN source uses it: open an adapter, tell it the address
// whose traffic with other networks counts, and read statistics records (capture_records.h)
// about once a second.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ratimo {

class ICaptureHandle {
 public:
  enum class ReadStatus {
    Data,      // `length` bytes of records
    Woken,     // Wake() was called
    LinkDown,  // the adapter is down or gone for now; reading again waits for it
    Failed,    // the handle is unusable (ErrorText())
  };
  struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::size_t length = 0;
  };

  virtual ~ICaptureHandle() = default;
  // Counts only traffic between the adapter and hosts outside its own networks: `address` and
  // `netmask` are what the adapter list saw; a driver may follow the adapter's addresses
  // (IPv4 and IPv6) from then on.
  virtual bool SetFilter(std::uint32_t address, std::uint32_t netmask,
                         const std::array<std::uint8_t, 6>& hardwareAddress) = 0;
  // Blocks for at most about a second.
  virtual ReadResult Read(std::span<std::uint8_t> buffer) = 0;
  // Any thread: the Read that blocks now, and every later one, returns Woken at once.
  virtual void Wake() = 0;
  // Any thread, also while another one blocks in Read: a statistics record at once of what was
  // counted since the last one, so that a record cut now holds every byte up to now. Only
  // what the kernel has not yet handed over (a few milliseconds) waits for the next record.
  virtual ReadResult Flush(std::span<std::uint8_t> buffer) = 0;
  virtual std::string ErrorText() const = 0;
  // Packets the kernel could not hand over since the open (not counted in any record).
  virtual std::uint64_t Dropped() = 0;
};

class ICaptureDriver {
 public:
  virtual ~ICaptureDriver() = default;
  // Opens `device` for statistics capture; null with `error` set when it cannot.
  virtual std::unique_ptr<ICaptureHandle> Open(const std::string& device, std::string& error) = 0;
};

}  // namespace ratimo
