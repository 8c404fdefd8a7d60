// One AF_PACKET socket on one interface whose kernel filter picks the frames that count; how
// the counted frames reach the counts is the subclass's: a ring of their first bytes, or
// counters the filter itself keeps in the kernel.
#pragma once
#include <cstdint>

#include "platform/capture/capture_records.h"
#include "platform/capture/statistics_filter.h"

namespace ratimo::capture {

class FrameCounter {
 public:
  virtual ~FrameCounter();
  FrameCounter() = default;
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  // 0 or an errno. Counts by `addresses` until SetAddresses.
  int Open(int ifIndex, const AdapterAddresses& addresses);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Polled for POLLERR (the link went down) and, with a ring, POLLIN.
  int Fd() const { return fd_; }
  int IfIndex() const { return ifIndex_; }

  // Swaps the filter in: the kernel swaps it at once, each frame meets either the old one or
  // the new one, and what was counted stays counted.
  bool SetAddresses(const AdapterAddresses& addresses);
  // Frames the kernel could not hand over since the last call.
  std::uint64_t TakeDrops();
  // Adds what was counted since the last call.
  virtual void Drain(StatsCounts& counts) = 0;

 protected:
  // Before the filter and the bind; 0 or an errno.
  virtual int SetUp(int fd) = 0;
  virtual void TearDown() = 0;
  virtual bool Attach(int fd, const AdapterAddresses& addresses) = 0;

 private:
  int Fail();

  int fd_ = -1;
  int ifIndex_ = 0;
};

}  // namespace ratimo::capture
