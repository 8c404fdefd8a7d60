// Counting where the kernel refuses eBPF: the classic filter copies one byte of each counted
// frame into a TPACKET_V3 ring, and the frames' lengths are added up here.
#pragma once
#include "platform/capture/frame_counter.h"

namespace ratimo::capture {

class RingCounter final : public FrameCounter {
 public:
  ~RingCounter() override { Close(); }
  void Drain(StatsCounts& counts) override;

 protected:
  int SetUp(int fd) override;
  void TearDown() override;
  bool Attach(int fd, const AdapterAddresses& addresses) override;

 private:
  void* map_ = nullptr;
  unsigned next_ = 0;
};

}  // namespace ratimo::capture
