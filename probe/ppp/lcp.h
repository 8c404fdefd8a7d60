// LCP's option block and operations: what the probe asks of the peer (local side) and what it
// accepts from the peer (remote side), each with a will mask and "want" and "work" values.
#pragma once
#include <cstdint>

#include "probe/ppp/fsm.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {

struct LcpValues {
  std::uint16_t negotiate = 0;  // bit n = option n
  std::uint16_t mru = wire::pppoe::kPppMtu;
  std::uint32_t accm = 0;
  std::uint16_t authentication = 0;
  std::uint8_t chapAlgorithm = wire::lcp::kChapMd5;
  std::uint32_t magic = 0;
};

using LcpSide = NegotiationSide<LcpValues>;

inline constexpr std::uint16_t OptionBit(unsigned option) { return static_cast<std::uint16_t>(1u << option); }

namespace lcp_will {
// The options either side talks about unless configured otherwise (0x01AE).
inline constexpr std::uint16_t kDefault =
    OptionBit(wire::lcp::kMru) | OptionBit(wire::lcp::kAccm) | OptionBit(wire::lcp::kAuthentication) |
    OptionBit(wire::lcp::kMagicNumber) | OptionBit(wire::lcp::kProtocolCompression) |
    OptionBit(wire::lcp::kAddressControlCompression);
inline constexpr std::uint16_t kAnyMru = 0x0400;
inline constexpr std::uint16_t kMruNakedOnce = 0x0800;
inline constexpr std::uint16_t kPap = 0x1000;
inline constexpr std::uint16_t kChapMd5 = 0x2000;
inline constexpr std::uint16_t kChapSuggestedLast = 0x8000;
}  // namespace lcp_will

// A concentrator starts its PPP side only once it granted the session, so LCP's first request
// can arrive before anyone listens.
inline constexpr FsmConstants kLcpConstants{wire::ppp::kLcp, CodesUpTo(11), 20, 10, 10, 3000, true};

class Lcp final : public FsmProtocol {
 public:
  Lcp(PppHost& host, PppLink& link) : host_(host), link_(link), fsm_(host, kLcpConstants, *this) {}

  Fsm& Automaton() { return fsm_; }
  const Fsm& Automaton() const { return fsm_; }
  void SetDefaults();
  LcpSide local;
  LcpSide remote;
  // True when the peer agreed that the probe authenticates itself with `protocol`.
  bool AuthenticatesWith(std::uint16_t protocol) const;

  void Reset() override;
  void Starting() override;
  void Opening() override;
  void Closing() override;
  std::optional<std::vector<std::uint8_t>> MakeRequest() override;
  Answer CheckRequest(std::span<const std::uint8_t> options) override;
  bool CheckAck(std::uint8_t identifier, std::span<const std::uint8_t> data) override;
  bool CheckNak(std::uint8_t identifier, std::span<const std::uint8_t> data) override;
  bool CheckReject(std::uint8_t identifier, std::span<const std::uint8_t> data) override;
  // Answers with our magic number, unless the request carries it: then the link is looped.
  void EchoRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) override;

 private:
  PppHost& host_;
  PppLink& link_;
  Fsm fsm_;
};

}  // namespace ratimo::probe
