// IPCP's option block and operations (RFC 1332, RFC 1877): own address and DNS servers asked
// of the peer (local side), what the probe accepts from it (remote side).
#pragma once
#include <array>
#include <cstdint>

#include "probe/ppp/fsm.h"
#include "probe/ppp/vj_decompressor.h"
#include "probe/wire/ipcp.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

struct IpcpValues {
  std::uint8_t negotiate = 0;  // ipcp_bit
  std::uint32_t address = 0;   // host byte order
  std::uint32_t secondAddress = 0;
  std::uint32_t primaryDns = 0;
  std::uint32_t secondaryDns = 0;
  std::uint16_t compression = 0;
  std::uint8_t maxSlotId = 0;
  std::uint8_t compressSlotId = 0;
};

using IpcpSide = NegotiationSide<IpcpValues>;

namespace ipcp_bit {
inline constexpr std::uint8_t kIpAddresses = 0x02;
inline constexpr std::uint8_t kCompression = 0x04;
inline constexpr std::uint8_t kIpAddress = 0x08;
inline constexpr std::uint8_t kPrimaryDns = 0x10;
inline constexpr std::uint8_t kPrimaryNbns = 0x20;
inline constexpr std::uint8_t kSecondaryDns = 0x40;
inline constexpr std::uint8_t kSecondaryNbns = 0x80;
inline constexpr std::uint16_t kDefaultWill = kIpAddress | kPrimaryDns | kSecondaryDns;
inline constexpr std::uint16_t kAcceptSuggestion = 0x8000;
}  // namespace ipcp_bit

// The connection slots of header compression the probe offers and suggests: the 16 of
// RFC 1144's compressor.
inline constexpr std::uint8_t kVjSlots = 16;

inline constexpr FsmConstants kIpcpConstants{wire::ppp::kIpcp, CodesUpTo(7), 20, 10, 10, 3000};

class Ipcp final : public FsmProtocol {
 public:
  explicit Ipcp(PppHost& host) : host_(host), fsm_(host, kIpcpConstants, *this) {}

  Fsm& Automaton() { return fsm_; }
  const Fsm& Automaton() const { return fsm_; }
  // Also forgets the addresses of the last session.
  void SetDefaults();
  IpcpSide local;
  IpcpSide remote;
  // Set up when IPCP opens with compression negotiated, dropped when it goes down.
  VjDecompressor& Decompressor() { return vj_; }

  void Reset() override;
  void Starting() override;
  void Opening() override;
  void Closing() override { vj_.Stop(); }
  std::optional<std::vector<std::uint8_t>> MakeRequest() override;
  Answer CheckRequest(std::span<const std::uint8_t> options) override;
  bool CheckAck(std::uint8_t identifier, std::span<const std::uint8_t> data) override;
  bool CheckNak(std::uint8_t identifier, std::span<const std::uint8_t> data) override;
  bool CheckReject(std::uint8_t identifier, std::span<const std::uint8_t> data) override;

 private:
  PppHost& host_;
  Fsm fsm_;
  // The addresses the last session agreed on, a side's start when it does not negotiate one.
  std::uint32_t ownAddress_ = 0;
  std::uint32_t peerAddress_ = 0;
  VjDecompressor vj_;
  // What event 3 points at: own, peer, primary DNS, secondary DNS, network byte order.
  std::array<std::array<std::uint8_t, 4>, 4> reported_{};
};

}  // namespace ratimo::probe
