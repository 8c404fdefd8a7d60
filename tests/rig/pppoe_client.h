// A small PPPoE client on a raw socket, for tests that check what the rig's concentrators
// send. It speaks discovery and reads session frames; it does not run PPP.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ratimo::rig {

using Mac = std::array<std::uint8_t, 6>;

inline constexpr std::uint16_t kEtherPppoeDiscovery = 0x8863;
inline constexpr std::uint16_t kEtherPppoeSession = 0x8864;

enum PppoeCode : std::uint8_t {
  kPadi = 0x09, kPado = 0x07, kPadr = 0x19, kPads = 0x65, kPadt = 0xa7, kSessionData = 0x00,
};

enum PppoeTagType : std::uint16_t {
  kTagServiceName = 0x0101, kTagAcName = 0x0102, kTagHostUniq = 0x0103, kTagAcCookie = 0x0104,
  kTagServiceNameError = 0x0201, kTagAcSystemError = 0x0202, kTagGenericError = 0x0203,
};

struct PppoeTag {
  std::uint16_t type = 0;
  std::string value;
};

struct PppoeFrame {
  Mac source{};
  std::uint16_t etherType = 0;
  std::uint8_t code = 0;
  std::uint16_t session = 0;
  std::vector<PppoeTag> tags;  // discovery frames
  std::string payload;         // session frames: the PPP frame (protocol first)

  // Values of every tag of that type, in order.
  std::vector<std::string> values(std::uint16_t type) const;
};

// Parses an Ethernet frame carrying PPPoE; false when it is none or truncated.
bool parsePppoe(const std::uint8_t* data, std::size_t size, PppoeFrame& frame);

class PppoeClient {
 public:
  // Opens a raw socket on ifname in the calling thread's network namespace.
  explicit PppoeClient(const std::string& ifname);
  ~PppoeClient();
  PppoeClient(const PppoeClient&) = delete;
  PppoeClient& operator=(const PppoeClient&) = delete;

  const Mac& mac() const { return mac_; }
  void sendPadi(const std::string& service);
  // A PADR to the offer's sender with its first service name and its cookie.
  void sendPadr(const PppoeFrame& offer);
  // Frames matching `wanted` until `count` arrived or `timeout` passed.
  std::vector<PppoeFrame> receive(const std::function<bool(const PppoeFrame&)>& wanted,
                                  std::size_t count, std::chrono::milliseconds timeout);

 private:
  void send(const Mac& to, std::uint8_t code, const std::vector<PppoeTag>& tags);
  int fd_ = -1;
  int ifindex_ = 0;
  Mac mac_{};
};

}  // namespace ratimo::rig
