// The capture driver on Linux: an AF_PACKET socket with a TPACKET_V3 ring on one interface, a
// kernel filter that keeps only IPv4 and IPv6 traffic between the interface's addresses and
// other networks (rebuilt whenever its addresses change), one byte per packet copied, and a
// statistics record about once a second.
#pragma once
#include "platform/capture/capture_driver.h"

namespace ratimo {

class PacketCaptureDriver final : public ICaptureDriver {
 public:
  std::unique_ptr<ICaptureHandle> Open(const std::string& device, std::string& error) override;
};

}  // namespace ratimo
