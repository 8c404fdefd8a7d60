/*
 * Implements IPCP's side of the shared automaton. MakeRequest builds our Configure-Request from
 * local.work, and CheckNak and CheckReject adjust local.work from the peer's answers. CheckRequest
 * judges the peer's request against remote.will and remote.want and records what it accepts in
 * remote.work. Starting carries over last session's addresses, and Opening stores the agreed ones,
 * reports them, starts or stops the Van Jacobson decompressor and signals success. Once the
 * automaton's Nak budget is spent, further Naks become Rejects.
 */
#include "probe/ppp/ipcp.h"

#include <algorithm>

#include "probe/core/trace.h"
#include "probe/ppp/answer_checks.h"
#include "probe/ppp/option_answer.h"
#include "probe/wire/bytes.h"
#include "probe/wire/ipcp.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

namespace {

namespace opt = wire::ipcp;

// Slot counts from this many upward are Nak'd in the peer's compression option.
constexpr std::uint8_t kVjMostSlots = 64;

// Returns 0 for any type IPCP does not know; callers treat that as out of range or reject it.
std::uint8_t BitOf(std::uint8_t option) {
  switch (option) {
    case opt::kIpAddresses: return ipcp_bit::kIpAddresses;
    case opt::kCompression: return ipcp_bit::kCompression;
    case opt::kIpAddress: return ipcp_bit::kIpAddress;
    case opt::kPrimaryDns: return ipcp_bit::kPrimaryDns;
    case opt::kPrimaryNbns: return ipcp_bit::kPrimaryNbns;
    case opt::kSecondaryDns: return ipcp_bit::kSecondaryDns;
    case opt::kSecondaryNbns: return ipcp_bit::kSecondaryNbns;
    default: return 0;
  }
}

// The address a DNS or address option refers to.
std::uint32_t* AddressOf(IpcpValues& v, std::uint8_t option) {
  // IP-Addresses and IP-Address share one field. Returns null for compression and NBNS, but both
  // callers reach it only with address and DNS types, where it is never null.
  switch (option) {
    case opt::kIpAddresses:
    case opt::kIpAddress: return &v.address;
    case opt::kPrimaryDns: return &v.primaryDns;
    case opt::kSecondaryDns: return &v.secondaryDns;
    default: return nullptr;
  }
}

}  // namespace

void Ipcp::SetDefaults() {
  local = IpcpSide{ipcp_bit::kDefaultWill, {}, {}};
  remote = IpcpSide{ipcp_bit::kDefaultWill, {}, {}};
  ownAddress_ = peerAddress_ = 0;
  vj_.Stop();
}

void Ipcp::Reset() {
  local.work = local.want;
  remote.work.negotiate = 0;
}

void Ipcp::Starting() {
  host_.Event(PPP_EVENT_PHASE, PPP_PHASE_IPCP_START, 0);
  // When we do not ask for an address, the one agreed in the last session stands as ours (0 after
  // SetDefaults). The peer's address is carried over the same way unless remote.want negotiates
  // one.
  if (!(local.work.negotiate & (ipcp_bit::kIpAddress | ipcp_bit::kIpAddresses)))
    local.work.address = ownAddress_;
  if (!(remote.want.negotiate & (ipcp_bit::kIpAddress | ipcp_bit::kIpAddresses)))
    remote.work.address = peerAddress_;
}

void Ipcp::Opening() {
  ownAddress_ = local.work.address;
  peerAddress_ = remote.work.address;
  // This order sets each report's detail: PPP_ADDRESS_LOCAL, then +1 for the peer, +2 for primary
  // DNS and +3 for secondary DNS.
  const std::uint32_t values[4] = {local.work.address, remote.work.address, local.work.primaryDns,
                                   local.work.secondaryDns};
  for (int i = 0; i < 4; ++i) {
    // The event gets a pointer into the member reported_, so it stays valid after the call until
    // the next Opening overwrites it.
    wire::Put32(reported_[i], 0, values[i]);
    host_.Event(PPP_EVENT_ADDRESS, PPP_ADDRESS_LOCAL + i, reinterpret_cast<std::intptr_t>(reported_[i].data()));
  }
  host_.Event(PPP_EVENT_PHASE, PPP_PHASE_IPCP_SUCCESS, 0);
  // What the peer acked of our request is what it compresses with towards us.
  if ((local.work.negotiate & ipcp_bit::kCompression) && local.work.compression == wire::ipcp::kVanJacobson)
    vj_.Start(local.work.maxSlotId + 1u, local.work.compressSlotId != 0);
  else
    vj_.Stop();
  host_.RaiseSignal(PPP_STATUS_SUCCESS);
}

// The option order is fixed, and CheckAck compares the peer's Ack with this request rebuilt from
// local.work. This method never returns nullopt.
std::optional<std::vector<std::uint8_t>> Ipcp::MakeRequest() {
  std::vector<std::uint8_t> out;
  const IpcpValues& v = local.work;
  if (v.negotiate & ipcp_bit::kIpAddresses) opt::EmitAddresses(out, v.address, v.secondAddress);
  if (v.negotiate & ipcp_bit::kCompression) opt::EmitCompression(out, v.compression, {v.maxSlotId, v.compressSlotId});
  if (v.negotiate & ipcp_bit::kIpAddress) wire::AppendOption32(out, opt::kIpAddress, v.address);
  if (v.negotiate & ipcp_bit::kPrimaryDns) wire::AppendOption32(out, opt::kPrimaryDns, v.primaryDns);
  if (v.negotiate & ipcp_bit::kSecondaryDns) wire::AppendOption32(out, opt::kSecondaryDns, v.secondaryDns);
  return out;
}

FsmProtocol::Answer Ipcp::CheckRequest(std::span<const std::uint8_t> data) {
  const auto parsed = wire::ParseConfigOptions(data);
  if (!parsed) {
    TraceMalformed("IPCP REQ", parsed.Error());
    return {};
  }
  OptionAnswer answer;
  remote.work.negotiate = 0;
  for (const auto& o : *parsed) {
    const std::uint8_t bit = BitOf(o.type);
    // NBNS options have bits but are always rejected, as are unknown types and types missing from
    // remote.will.
    if (!bit || !(remote.will & bit) || o.type == opt::kPrimaryNbns || o.type == opt::kSecondaryNbns) {
      answer.Reject(o.whole);
      continue;
    }
    // A too-short option makes the whole request malformed, and the empty Answer (code 0) has it
    // discarded.
    if (o.data.size() < opt::FixedSize(o.type)) {
      Trace(TraceLevel::kWarning, "IPCP REQ: ran out of data\n");
      return {};
    }
    std::vector<std::uint8_t> nak;
    bool reject = false;
    if (o.type == opt::kCompression) {
      if (const auto vj = opt::ParseVanJacobson(o.data)) {
        const auto [maxSlot, compressSlot] = *vj;
        const unsigned slots = maxSlot + 1u;
        // Worked values: maxSlot 100 gives 101 slots and a Nak suggesting 63. maxSlot 255 gives
        // 256 slots and a suggestion of 0. maxSlot 10 with compressSlot 2 keeps 10 and suggests
        // compressSlot 1.
        if (slots >= kVjMostSlots || compressSlot > 1) {
          const std::uint8_t suggestedMax = slots < kVjMostSlots ? maxSlot : maxSlot == 255 ? 0 : kVjMostSlots - 1;
          opt::EmitCompression(nak, opt::kVanJacobson, {suggestedMax, std::min<std::uint8_t>(compressSlot, 1)});
        } else {
          remote.work = IpcpValues{remote.work.negotiate, remote.work.address, remote.work.secondAddress,
                                   remote.work.primaryDns, remote.work.secondaryDns, opt::kVanJacobson, maxSlot, compressSlot};
        }
      } else if (remote.want.compression) {
        // Compression that does not parse as Van Jacobson is Nak'd with our configured
        // compression. Failing that, it is Nak'd with Van Jacobson using kVjSlots slots and
        // slot-id compression on.
        opt::EmitCompression(nak, remote.want.compression, {remote.want.maxSlotId, remote.want.compressSlotId});
      } else {
        opt::EmitCompression(nak, opt::kVanJacobson, {kVjSlots - 1, 1});
      }
    } else {
      const std::uint32_t requested = o.Value32();
      // A configured 0 accepts any address the peer names, and kAcceptSuggestion accepts it even
      // against a configured one. Otherwise a mismatch is Nak'd with the configured value.
      const std::uint32_t configured = *AddressOf(remote.want, o.type);
      if (requested == 0 && configured == 0) {
        reject = true;
      } else if (requested == configured || configured == 0 || (remote.will & ipcp_bit::kAcceptSuggestion)) {
        *AddressOf(remote.work, o.type) = requested;
      } else {
        // An IP-Addresses Nak keeps the peer's suggestion for us.
        if (o.type == opt::kIpAddresses) opt::EmitAddresses(nak, configured, opt::ParseSecondAddress(o.data));
        else wire::AppendOption32(nak, o.type, configured);
      }
    }
    // With the Nak budget spent, a Nak'd option is rejected instead.
    if (!reject && !nak.empty() && fsm_.NakCount() <= 0) {
      Trace(TraceLevel::kWarning, "ipcp_check - too many NAKs so REJECT\n");
      reject = true;
    }
    if (reject) {
      answer.Reject(o.whole);
    } else if (!nak.empty()) {
      answer.Nak(nak, o.whole);
    } else {
      answer.Ack(o.whole);
      remote.work.negotiate |= bit;
    }
  }
  // One Nak comes off the budget per Nak answer, however many options it carries.
  if (answer.code() == wire::cp::kConfigureNak) fsm_.SpendNak();
  return answer.Finish();
}

bool Ipcp::CheckAck(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  return AckMatches("IPCP ACK", fsm_.LastRequestId(), identifier, MakeRequest(), data);
}

bool Ipcp::CheckNak(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const auto parsed = CheckAnswer("IPCP NAK", fsm_.LastRequestId(), identifier, data);
  if (!parsed) return false;
  IpcpValues& v = local.work;
  for (const auto& o : *parsed) {
    const std::uint8_t bit = BitOf(o.type);
    if (!bit) {
      Trace(TraceLevel::kWarning, "IPCP NAK: option out of range\n");
      continue;
    }
    if (o.data.size() < opt::FixedSize(o.type)) {
      Trace(TraceLevel::kWarning, "IPCP NAK: ran out of data\n");
      return false;
    }
    // A suggestion for an option we were not asking for is taken up only when local.will allows
    // it.
    if (!(v.negotiate & bit)) {
      if (!(local.will & bit)) {
        Trace(TraceLevel::kWarning, "IPCP NAK: option out of order\n");
        continue;
      }
      v.negotiate |= bit;
    }
    if (o.type == opt::kCompression) {
      // A Van Jacobson suggestion is adopted with its slot values; any other compression stops us
      // asking for compression.
      if (const auto vj = opt::ParseVanJacobson(o.data)) {
        v.compression = opt::kVanJacobson;
        v.maxSlotId = vj->maxSlotId;
        v.compressSlotId = vj->compressSlotId;
      } else {
        v.negotiate &= static_cast<std::uint8_t>(~bit);
      }
    } else if (o.type == opt::kPrimaryNbns || o.type == opt::kSecondaryNbns) {
      v.negotiate &= static_cast<std::uint8_t>(~bit);
    } else {
      std::uint32_t* own = AddressOf(v, o.type);
      // The suggested address is taken only when we have none or local.will has kAcceptSuggestion;
      // otherwise we keep asking for ours.
      if (*own == 0 || (local.will & ipcp_bit::kAcceptSuggestion)) *own = o.Value32();
    }
  }
  return true;
}

bool Ipcp::CheckReject(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const auto parsed = CheckAnswer("IPCP REJ", fsm_.LastRequestId(), identifier, data);
  if (!parsed) return false;
  // Every option is validated before any bit is cleared, so a Reject with one bad option changes
  // nothing.
  for (const auto& o : *parsed) {
    const std::uint8_t bit = BitOf(o.type);
    if (!bit) {
      Trace(TraceLevel::kWarning, "IPCP REJ: option out of range\n");
      return false;
    }
    if (!(local.work.negotiate & bit)) {
      Trace(TraceLevel::kWarning, "IPCP REJ: option out of order or not negotiating\n");
      return false;
    }
  }
  for (const auto& o : *parsed) local.work.negotiate &= static_cast<std::uint8_t>(~BitOf(o.type));
  return true;
}

}  // namespace ratimo::probe
