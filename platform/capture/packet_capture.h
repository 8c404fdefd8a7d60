// The capture driver on Linux: an AF_PACKET socket on one interface whose kernel filter keeps
// only IPv4 and IPv6 traffic between the interface's addresses and other networks (rebuilt
// whenever its addresses change), and a statistics record about once a second. The filter
// counts in the kernel where eBPF is allowed; elsewhere it copies one byte per frame into a ring.
#pragma once
#include "platform/capture/capture_driver.h"

namespace ratimo {

class PacketCaptureDriver final : public ICaptureDriver {
 public:
  std::unique_ptr<ICaptureHandle> Open(const std::string& device, std::string& error) override;
};

// Whether `handle`, opened by PacketCaptureDriver, counts in the kernel (false: through a ring).
bool CountsInKernel(const ICaptureHandle& handle);

}  // namespace ratimo
