// Counting in the kernel: an eBPF socket filter adds each counted frame to per-CPU counters
// and hands no frame to user space; the counters are read when a record is due.
#pragma once
#include <memory>

#include "platform/capture/frame_counter.h"

namespace ratimo::capture {

class KernelCounter final : public FrameCounter {
 public:
  // Null, with `error` set to its errno, where the kernel refuses eBPF (no permission, a
  // sandbox without the system call, an old kernel).
  static std::unique_ptr<KernelCounter> Create(int& error);
  ~KernelCounter() override;
  void Drain(StatsCounts& counts) override;

 protected:
  int SetUp(int) override { return 0; }
  void TearDown() override {}
  bool Attach(int fd, const AdapterAddresses& addresses) override;

 private:
  KernelCounter(int countersFd, unsigned cpus) : countersFd_(countersFd), cpus_(cpus) {}
  // Sums the entry `direction` over every CPU; false when the map cannot be read.
  bool Total(std::uint32_t direction, KernelCounts& total) const;

  int countersFd_;
  unsigned cpus_;
  // What the counters held at the last Drain.
  KernelCounts drained_[kKernelCountEntries];
};

}  // namespace ratimo::capture
