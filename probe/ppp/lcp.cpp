/*
 * Implements LCP's side of the shared automaton. MakeRequest builds our Configure-Request from
 * local.work, and CheckNak and CheckReject adjust it from the peer's answers. CheckRequest judges
 * the peer's request against remote.will and remote.want, fills remote.work and may Nak options
 * the peer left out. The magic number links Reset, CheckRequest, CheckNak and EchoRequest for loop
 * detection. Bits in remote.will keep MRU and authentication suggestion state across requests.
 */
#include "probe/ppp/lcp.h"

#include <algorithm>

#include "probe/core/trace.h"
#include "probe/ppp/answer_checks.h"
#include "probe/ppp/option_answer.h"
#include "probe/wire/bytes.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

namespace {

namespace cp = wire::cp;
namespace opt = wire::lcp;
namespace proto = wire::ppp;

}  // namespace

void Lcp::SetDefaults() {
  // The default will mask lacks kAnyMru, kPap, kChapMd5, kMruNakedOnce and kChapSuggestedLast, so
  // this also forgets the suggestion history.
  local = LcpSide{lcp_will::kDefault, {}, {}};
  remote = LcpSide{lcp_will::kDefault, {}, {}};
}

void Lcp::Reset() {
  // A configured magic number moves on by the clock at every restart (RFC 1661 wants it chosen
  // afresh): on a link looped back to us our own request returns with our own number, and only
  // a number that changes lets the loop show.
  if ((local.want.negotiate & OptionBit(opt::kMagicNumber)) && local.want.magic != 0)
    local.want.magic += static_cast<std::uint32_t>(host_.TickMs());
}

void Lcp::Starting() {
  // The event's value is the authentication we demand of the peer. Our request restarts from the
  // configured values, and the peer's agreed set restarts from empty.
  host_.Event(PPP_EVENT_PHASE, PPP_PHASE_LCP_START, remote.want.authentication);
  link_.LcpStarting();
  local.work = local.want;
  remote.work.negotiate = 0;
}

void Lcp::Opening() {
  host_.Event(PPP_EVENT_PHASE, PPP_PHASE_LCP_SUCCESS, 0);
  link_.LcpOpened();
}

void Lcp::Closing() { link_.LcpClosing(); }

bool Lcp::AuthenticatesWith(std::uint16_t protocol) const {
  return (remote.work.negotiate & OptionBit(opt::kAuthentication)) && remote.work.authentication == protocol;
}

void Lcp::EchoRequest(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  // Data too short to hold a magic number gets no reply.
  if (data.size() < opt::kEchoMagicSize) return;
  const std::uint32_t own = local.work.magic;
  const std::uint32_t theirs = wire::Get32(data, opt::kEchoMagic);
  if (theirs != 0 && theirs == own) return;  // our own request came back: a looped link
  // The reply echoes the request's data and identifier with only the magic field replaced by ours.
  std::vector<std::uint8_t> reply(data.begin(), data.end());
  wire::Put32(reply, opt::kEchoMagic, own);
  host_.SendPacket(proto::kLcp, cp::kEchoReply, identifier, reply);
}

// The option order is fixed, and CheckAck compares the Ack with this request rebuilt from
// local.work. A zero magic number is left out even when negotiated.
std::optional<std::vector<std::uint8_t>> Lcp::MakeRequest() {
  std::vector<std::uint8_t> out;
  const LcpValues& v = local.work;
  if (v.negotiate & OptionBit(opt::kMru)) wire::AppendOption16(out, opt::kMru, v.mru);
  if (v.negotiate & OptionBit(opt::kAccm)) wire::AppendOption32(out, opt::kAccm, v.accm);
  if (v.negotiate & OptionBit(opt::kAuthentication)) opt::EmitAuthentication(out, {v.authentication, v.chapAlgorithm});
  if ((v.negotiate & OptionBit(opt::kMagicNumber)) && v.magic != 0)
    wire::AppendOption32(out, opt::kMagicNumber, v.magic);
  if (v.negotiate & OptionBit(opt::kProtocolCompression)) wire::AppendOption(out, opt::kProtocolCompression, {});
  if (v.negotiate & OptionBit(opt::kAddressControlCompression))
    wire::AppendOption(out, opt::kAddressControlCompression, {});
  return out;
}

FsmProtocol::Answer Lcp::CheckRequest(std::span<const std::uint8_t> data) {
  const auto parsed = wire::ParseConfigOptions(data);
  if (!parsed) {
    TraceMalformed("LCP REQ", parsed.Error());
    return {};
  }
  OptionAnswer answer;
  remote.work.negotiate = 0;
  std::uint16_t requested = 0;
  bool carriedMagic = false;
  for (const auto& o : *parsed) {
    if (o.type < 1 || o.type > opt::kHighestOption || !(remote.will & OptionBit(o.type)) ||
        o.type == opt::kQuality || o.type == opt::kReserved6) {
      answer.Reject(o.whole);
      continue;
    }
    // A too-short option discards the whole request through an Answer with code 0.
    if (o.data.size() < opt::FixedSize(o.type)) {
      Trace(TraceLevel::kWarning, "lcp_request - overran pkt length\n");
      return {};
    }
    // Every recognised option counts as requested, whatever its verdict, so it is not Nak'd again
    // as missing.
    requested |= OptionBit(o.type);
    std::vector<std::uint8_t> nak;
    switch (o.type) {
      case opt::kMru: {
        const std::uint16_t mru = o.Value16();
        std::optional<std::uint16_t> suggest;
        // Out-of-range values are Nak'd with the nearest bound. Take a wanted MRU of 1400, no
        // kAnyMru, and requests within bounds. 1500 is Nak'd with 1400. 1300 is Nak'd with 1400
        // once, then accepted, because kMruNakedOnce stays in remote.will until SetDefaults.
        if (mru < opt::kMinMru) {
          suggest = opt::kMinMru;
        } else if (mru > opt::kMaxMru) {
          suggest = opt::kMaxMru;
        } else if (remote.want.negotiate & OptionBit(opt::kMru)) {
          if (!(remote.will & lcp_will::kAnyMru) && mru > remote.want.mru) {
            suggest = remote.want.mru;
          } else if (!(remote.will & lcp_will::kMruNakedOnce)) {
            suggest = remote.want.mru;
            remote.will |= lcp_will::kMruNakedOnce;
          }
        }
        if (suggest) wire::AppendOption16(nak, opt::kMru, *suggest);
        else remote.work.mru = mru;
        break;
      }
      case opt::kAccm: {
        const std::uint32_t accm = o.Value32();
        const bool wants = remote.want.negotiate & OptionBit(opt::kAccm);
        // A peer map lacking any of our wanted bits is Nak'd with the union: peer 0x1 against
        // wanted 0x2 suggests 0x3.
        if (wants && (accm | remote.want.accm) != accm) wire::AppendOption32(nak, opt::kAccm, accm | remote.want.accm);
        else remote.work.accm = accm;
        break;
      }
      case opt::kAuthentication: {
        const auto [protocol, algorithm] = opt::ParseAuthentication(o.data);
        // PAP, and CHAP with MD5, are accepted as offered when remote.will allows them.
        if (protocol == proto::kPap && (remote.will & lcp_will::kPap)) {
          remote.work.authentication = protocol;
          break;
        }
        if (protocol == proto::kChap && algorithm == wire::lcp::kChapMd5 && (remote.will & lcp_will::kChapMd5)) {
          remote.work.authentication = protocol;
          remote.work.chapAlgorithm = algorithm;
          break;
        }
        if (protocol == proto::kChap && algorithm != wire::lcp::kChapMd5)
          Trace(TraceLevel::kWarning, "CHAP request rcvd but algorithm = %d\n", algorithm);
        // With both allowed, the Nak suggests CHAP-MD5 and PAP in turn: kChapSuggestedLast is set
        // after a CHAP suggestion and cleared after a PAP one. With only one allowed, that one is
        // always suggested. With neither, the option is rejected.
        if ((remote.will & lcp_will::kChapMd5) && !(remote.will & lcp_will::kChapSuggestedLast)) {
          if (remote.will & lcp_will::kPap) remote.will |= lcp_will::kChapSuggestedLast;
          opt::EmitAuthentication(nak, {proto::kChap, opt::kChapMd5});
        } else if (remote.will & lcp_will::kPap) {
          remote.will &= static_cast<std::uint16_t>(~lcp_will::kChapSuggestedLast);
          opt::EmitAuthentication(nak, {proto::kPap});
        } else {
          answer.Reject(o.whole);
          continue;
        }
        break;
      }
      case opt::kMagicNumber: {
        carriedMagic = true;
        const std::uint32_t magic = o.Value32();
        // The peer's number equals ours: the link may be looped back to us. The Nak suggests
        // another number, ours moved on by the clock, so that the two differ next time.
        if (magic != 0 && magic == local.work.magic)
          wire::AppendOption32(nak, opt::kMagicNumber, magic + static_cast<std::uint32_t>(host_.TickMs()));
        else remote.work.magic = magic;
        break;
      }
      // Compression options carry no value and are acked as offered.
      default:  // protocol-field and address-and-control-field compression
        break;
    }
    if (nak.empty()) {
      answer.Ack(o.whole);
      remote.work.negotiate |= OptionBit(o.type);
    } else {
      answer.Nak(nak, o.whole);
    }
  }
  // Options we want from the peer that it left out.
  const std::uint16_t missing = remote.want.negotiate & ~requested &
                                static_cast<std::uint16_t>(~(OptionBit(opt::kAuthentication) | OptionBit(opt::kMagicNumber)));
  // Of the wanted options the peer left out, only MRU and ACCM are Nak'd with our values. This
  // happens only while Nak budget remains and no Reject is under way. They carry no requested
  // bytes, so AsReject never turns them into a Reject.
  if (fsm_.NakCount() > 0 && missing && answer.code() != cp::kConfigureReject) {
    std::vector<std::uint8_t> nak;
    if (missing & OptionBit(opt::kMru)) wire::AppendOption16(nak, opt::kMru, remote.want.mru);
    if (missing & OptionBit(opt::kAccm)) wire::AppendOption32(nak, opt::kAccm, remote.want.accm);
    if (!nak.empty()) answer.Nak(nak, {});
  }
  // A Nak spends one from the budget. With none left it becomes a Reject of the options it
  // concerned. The exception is a request that carried a Magic-Number while we negotiate ours:
  // then the Nak goes out as it is.
  if (answer.code() == cp::kConfigureNak) {
    if (fsm_.NakCount() > 0) {
      fsm_.SpendNak();
    } else if (!(carriedMagic && (local.work.negotiate & OptionBit(opt::kMagicNumber)))) {
      return answer.AsReject();
    }
  }
  return answer.Finish();
}

bool Lcp::CheckAck(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  return AckMatches("LCP ACK", fsm_.LastRequestId(), identifier, MakeRequest(), data);
}

bool Lcp::CheckNak(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const auto parsed = CheckAnswer("LCP NAK", fsm_.LastRequestId(), identifier, data);
  if (!parsed) return false;
  LcpValues& v = local.work;
  for (const auto& o : *parsed) {
    // Out-of-range types are skipped and a too-short option fails the whole Nak. A suggestion for
    // an option we were not asking for is taken up only when local.will allows it.
    if (o.type < 1 || o.type > opt::kHighestOption) {
      Trace(TraceLevel::kWarning, "LCP NAK: option out of range\n");
      continue;
    }
    if (o.data.size() < opt::FixedSize(o.type)) {
      Trace(TraceLevel::kWarning, "LCP NAK: ran out of data\n");
      return false;
    }
    if (!(v.negotiate & OptionBit(o.type))) {
      if (!(local.will & OptionBit(o.type))) {
        Trace(TraceLevel::kWarning, "LCP NAK: option out of order\n");
        continue;
      }
      v.negotiate |= OptionBit(o.type);
    }
    switch (o.type) {
      case opt::kMru:
        // A suggested MRU is held within the valid bounds, and suggested ACCM bits are added to
        // ours, never removed.
        v.mru = std::clamp<std::uint16_t>(o.Value16(), opt::kMinMru, opt::kMaxMru);
        break;
      case opt::kAccm:
        v.accm |= o.Value32();
        break;
      case opt::kAuthentication: {
        const auto [protocol, algorithm] = opt::ParseAuthentication(o.data);
        // PAP or CHAP-MD5 is adopted, with chapAlgorithm set to MD5 either way; any other
        // suggestion stops us asking for authentication.
        if (protocol == proto::kPap || (protocol == proto::kChap && algorithm == opt::kChapMd5)) {
          v.authentication = protocol;
          v.chapAlgorithm = wire::lcp::kChapMd5;
        } else {
          v.negotiate &= static_cast<std::uint16_t>(~OptionBit(opt::kAuthentication));
        }
        break;
      }
      case opt::kMagicNumber:
        // The peer saw its own number in ours (a loop, or the two collided). The next one
        // differs from its suggestion and from our last: the suggestion mixed with the clock and
        // a fixed pattern, so the same suggestion never yields the same number twice.
        v.magic = o.Value32() ^ static_cast<std::uint32_t>(host_.TickMs()) ^ 0x5a5a5a5au;
        break;
      default:
        break;
    }
  }
  return true;
}

bool Lcp::CheckReject(std::uint8_t identifier, std::span<const std::uint8_t> data) {
  const auto parsed = CheckAnswer("LCP REJ", fsm_.LastRequestId(), identifier, data);
  if (!parsed) return false;
  // Every option is validated before any bit is cleared, so one bad option leaves local.work
  // unchanged.
  for (const auto& o : *parsed) {
    if (o.type < 1 || o.type > opt::kHighestOption) {
      Trace(TraceLevel::kWarning, "LCP REJ: option out of range\n");
      return false;
    }
    if (!(local.work.negotiate & OptionBit(o.type))) {
      Trace(TraceLevel::kWarning, "LCP REJ: option out of order\n");
      return false;
    }
  }
  // A rejected Authentication option is never dropped and stays in every later request.
  for (const auto& o : *parsed)
    if (o.type != opt::kAuthentication) local.work.negotiate &= static_cast<std::uint16_t>(~OptionBit(o.type));
  return true;
}

}  // namespace ratimo::probe
