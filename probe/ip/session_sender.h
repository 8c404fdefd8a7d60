// Where the stack's outgoing IPv4 datagrams go: the PPP side frames each one as protocol
// 0x0021 in a PPPoE session frame; the TUN test rig writes it to the device.
#pragma once
#include <cstdint>
#include <span>

namespace ratimo::probe {

class IpSessionSender {
 public:
  virtual ~IpSessionSender() = default;
  // Called with the stack's lock held, so it must not call back into the stack. The result
  // is only counted: IP does not retry, TCP does.
  virtual int SendDatagram(std::span<const std::uint8_t> datagram) = 0;
};

}  // namespace ratimo::probe
