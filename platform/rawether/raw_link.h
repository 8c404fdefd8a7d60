// One Ethernet interface at the frame level, for the PPPoE frames of the access probe: its
// address, description and carrier, single-frame send, and one receive thread that hands every
// PPPoE frame addressed to us to a sink.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ratimo::rawether {

using MacAddress = std::array<std::uint8_t, 6>;

inline constexpr std::size_t kMaxFrameSize = 1514;  // header plus 1500 bytes
inline constexpr std::size_t kDescriptionSize = 80;  // with the terminator
inline constexpr const char* kUnknownDescription = "Unbekannt";

enum class Carrier { kUp, kDown, kUnknown };

enum class OpenError {
  kNone,
  kNoSuchInterface,
  kNotEthernet,
  kNoMacAddress,
  kCannotOpen,      // socket, filter or bind refused (no CAP_NET_RAW, ...)
  kCannotReceive,   // the receive thread could not be started
};

class IRawLink {
 public:
  using FrameSink = std::function<void(std::span<const std::uint8_t> frame)>;

  virtual ~IRawLink() = default;
  virtual MacAddress Address() const = 0;
  // What the driver calls itself, at most kDescriptionSize - 1 bytes; kUnknownDescription when it
  // does not tell.
  virtual std::string Description() const = 0;
  virtual Carrier CarrierState() const = 0;
  // Synchronous; false when the frame is longer than kMaxFrameSize or the interface refused it.
  virtual bool Send(std::span<const std::uint8_t> frame) = 0;
  // Starts the one receive thread; frames reach `sink` on it, in arrival order.
  virtual OpenError StartReceiving(FrameSink sink) = 0;
  // Wakes the receive thread and joins it: no sink call runs once this returns.
  virtual void StopReceiving() = 0;
};

struct OpenResult {
  std::unique_ptr<IRawLink> link;
  OpenError error = OpenError::kNone;
};

using LinkOpener = std::function<OpenResult(const std::string& interfaceName)>;

// The interface's Ethernet address; nullopt when there is no such interface or it is not Ethernet.
std::optional<MacAddress> InterfaceAddress(const std::string& interfaceName);

// AF_PACKET on the named interface with a kernel filter for the PPPoE ethertypes sent to its
// own address; frames it sends itself are not received back. Needs CAP_NET_RAW.
OpenResult OpenPacketLink(const std::string& interfaceName);

}  // namespace ratimo::rawether
