// A scripted PPP peer behind the in-memory link: answers like pppd on a concentrator (LCP
// request with MRU 1492, authentication and a magic number; PAP or CHAP; IPCP with an address
// assignment, two DNS servers and an offer of VJ compression), with switches for its faults.
#pragma once
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "probe/ppp/secrets.h"
#include "probe/wire/chap.h"
#include "probe/wire/ipcp.h"
#include "probe/wire/lcp.h"
#include "probe/wire/pap.h"
#include "probe/wire/ppp.h"
#include "probe/wire/pppoe.h"
#include "tests/probe/probe_fixture.h"

namespace ratimo::test {

namespace w = probe::wire;

// Switches for the peer's faults. With `silent` it records what it receives but never answers.
// `auth` is the protocol demanded in its LCP request. `secret` is what a CHAP Response is checked
// against. With `authOk` false every authentication is refused with `failMessage`. With
// `terminateDuringAuth` a PAP request is met with an LCP Terminate-Request.
struct PeerBehaviour {
  bool silent = false;
  std::uint16_t auth = w::ppp::kPap;
  std::uint8_t chapAlgorithm = 5;
  std::string secret = "geheim";
  bool authOk = true;
  std::string failMessage = "Authentication failed";
  bool terminateDuringAuth = false;
  bool failRechallenge = false;  // CHAP: only the first Response is accepted
  bool offerVj = true;
};

// One control packet the probe sent, with `atMs` read from the fixture's virtual clock when OnSent
// took it.
struct SeenPacket {
  std::uint16_t protocol;
  std::uint8_t code;
  std::uint8_t identifier;
  Frame data;
  std::int64_t atMs;
};

class ScriptedPppPeer {
 public:
  ScriptedPppPeer(ProbeOnFakeLink& probe, std::uint16_t session, PeerBehaviour behaviour)
      : probe_(probe), session_(session), b_(std::move(behaviour)) {
    // Every frame the probe sends on the fake link is handed to OnSent; the destructor clears the
    // hook so the link never calls into a destroyed peer.
    probe_.link->SetPeer([this](const Frame& sent, rawether::FakeLink&) { OnSent(sent); });
  }
  ~ScriptedPppPeer() { probe_.link->SetPeer(nullptr); }

  // A copy taken under the mutex, because OnSent appends from whichever thread the link calls it
  // on.
  std::vector<SeenPacket> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<SeenPacket> Seen(std::uint16_t protocol, std::uint8_t code) {
    std::vector<SeenPacket> out;
    for (auto& p : Seen())
      if (p.protocol == protocol && p.code == code) out.push_back(p);
    return out;
  }
  // A frame from the peer on the session, as PPP protocol + control packet.
  void Send(std::uint16_t protocol, std::uint8_t code, std::uint8_t id, const Frame& data) {
    // Sized for the largest PPPoE payload, then shrunk to the byte count EmitControlPacket reports
    // it wrote.
    Frame ppp(w::pppoe::kMaxPayload);
    ppp.resize(w::EmitControlPacket(ppp, protocol, code, id, data));
    probe_.link->Deliver(SessionFrame(session_, ppp));
  }
  // Lets a test pick the session id, so a frame can arrive on another session than the peer's.
  void SendRaw(const Frame& ppp, std::uint16_t session) { probe_.link->Deliver(SessionFrame(session, ppp)); }
  // A CHAP Challenge with the script's value, as the one after LCP opens.
  void Challenge(std::uint8_t id) { Send(w::ppp::kChap, w::chap::kChallenge, id, w::EmitChapValue(kChallenge, "isp")); }
  // The digest the probe must return for challenge `id`; it matches only because every Challenge
  // carries the fixed kChallenge value.
  static std::array<std::uint8_t, 16> ExpectedResponse(std::uint8_t id, const std::string& secret) {
    return probe::ChapDigest(id, Frame(secret.begin(), secret.end()), kChallenge);
  }

  static constexpr std::uint32_t kMagic = 0x11223344;
  static constexpr std::uint8_t kClientIp[4] = {10, 64, 0, 2};
  static constexpr std::uint8_t kPeerIp[4] = {10, 64, 0, 1};
  static constexpr std::uint8_t kDns1[4] = {10, 64, 0, 53};
  static constexpr std::uint8_t kDns2[4] = {10, 64, 0, 54};

 private:
  Frame LcpRequest() const {
    Frame o;
    w::AppendOption16(o, w::lcp::kMru, 1492);
    if (b_.auth == w::ppp::kChap) {
      // A CHAP demand is the CHAP protocol number followed by the algorithm byte; any other
      // protocol is sent as a bare 16-bit value.
      const std::uint8_t chap[3] = {0xc2, 0x23, b_.chapAlgorithm};
      w::AppendOption(o, w::lcp::kAuthentication, chap);
    } else {
      w::AppendOption16(o, w::lcp::kAuthentication, b_.auth);
    }
    w::AppendOption32(o, w::lcp::kMagicNumber, kMagic);
    return o;
  }
  Frame IpcpRequest() const {
    Frame o;
    // VJ is offered until the probe sends a Configure-Reject; after that only the address is
    // requested.
    if (offerVj_) {
      const std::uint8_t vj[4] = {0x00, 0x2d, 0x0f, 0x01};
      w::AppendOption(o, w::ipcp::kCompression, vj);
    }
    w::AppendOption(o, w::ipcp::kIpAddress, kPeerIp);
    return o;
  }
  void Authenticated(bool ok, std::uint8_t id) {
    if (b_.auth == w::ppp::kPap) {
      Send(w::ppp::kPap, ok ? w::pap::kAuthenticateAck : w::pap::kAuthenticateNak, id,
           w::EmitPapMessage(ok ? "Login ok" : b_.failMessage));
    } else {
      const Frame message(b_.failMessage.begin(), b_.failMessage.end());
      Send(w::ppp::kChap, ok ? w::chap::kSuccess : w::chap::kFailure, id, ok ? Frame{'O', 'K'} : message);
    }
    // The peer's IPCP request goes out after the first success only; a later success, such as
    // after a re-challenge, sends none.
    if (ok && !ipcpRequested_) Send(w::ppp::kIpcp, w::cp::kConfigureRequest, nextId_++, IpcpRequest());
    ipcpRequested_ = ipcpRequested_ || ok;
  }

  void OnSent(const Frame& bytes) {
    auto frame = w::PppoeFrame::Check(bytes);
    if (!frame || frame->Ethertype() != w::kEthertypeSession) return;
    auto parsed = w::ParseProtocolField(frame->Payload(), false);
    if (!parsed) return;
    auto packet = w::ControlPacket::Check(parsed->information);
    if (!packet) return;
    const auto protocol = parsed->protocol;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({protocol, packet->Code(), packet->Identifier(),
                       Frame(packet->Data().begin(), packet->Data().end()), probe_.clock.MonotonicMs()});
    }
    if (b_.silent) return;
    const Frame data(packet->Data().begin(), packet->Data().end());
    const auto id = packet->Identifier();
    // The probe's LCP request is acked verbatim, and the peer's own request is sent only once,
    // however often the probe repeats its request.
    if (protocol == w::ppp::kLcp && packet->Code() == w::cp::kConfigureRequest) {
      Send(w::ppp::kLcp, w::cp::kConfigureAck, id, data);
      if (!lcpRequested_) Send(w::ppp::kLcp, w::cp::kConfigureRequest, nextId_++, LcpRequest());
      lcpRequested_ = true;
    } else if (protocol == w::ppp::kLcp && packet->Code() == w::cp::kConfigureNak) {
      // The Nak's option values become the peer's next request.
      Send(w::ppp::kLcp, w::cp::kConfigureRequest, nextId_++, data);  // take the suggestion
    } else if (protocol == w::ppp::kLcp && packet->Code() == w::cp::kConfigureAck && b_.auth == w::ppp::kChap &&
               !challenged_) {
      challenged_ = true;
      Challenge(0x42);
    } else if (protocol == w::ppp::kPap && packet->Code() == w::pap::kAuthenticateRequest) {
      if (b_.terminateDuringAuth) {
        Send(w::ppp::kLcp, w::cp::kTerminateRequest, nextId_++, {});
        return;
      }
      Authenticated(b_.authOk, id);
    } else if (protocol == w::ppp::kChap && packet->Code() == w::chap::kResponse) {
      auto response = w::ParseChapValue(packet->Data());
      const auto expected = ExpectedResponse(id, b_.secret);
      // Refused when the script says so, when failRechallenge is set and this is not the first
      // Response, when the value cannot be parsed, or when it is not the 16-byte expected digest.
      // The counter only advances when authOk and failRechallenge are both set.
      const bool ok = b_.authOk && !(b_.failRechallenge && responses_++ > 0) && response &&
                      response->value.size() == 16 &&
                      std::equal(expected.begin(), expected.end(), response->value.begin());
      Authenticated(ok, id);
    } else if (protocol == w::ppp::kIpcp && packet->Code() == w::cp::kConfigureRequest) {
      auto options = w::ParseConfigOptions(packet->Data());
      Frame nak;
      for (const auto& o : options ? *options : w::ConfigOptions{}) {
        const std::uint8_t* value = o.type == w::ipcp::kIpAddress      ? kClientIp
                                    : o.type == w::ipcp::kPrimaryDns   ? kDns1
                                    : o.type == w::ipcp::kSecondaryDns ? kDns2
                                                                       : nullptr;
        if (value && !std::equal(value, value + 4, o.data.begin())) w::AppendOption(nak, o.type, {value, 4});
      }
      Send(w::ppp::kIpcp, nak.empty() ? w::cp::kConfigureAck : w::cp::kConfigureNak, id, nak.empty() ? data : nak);
    } else if (protocol == w::ppp::kIpcp && packet->Code() == w::cp::kConfigureReject) {
      // Any IPCP Reject drops VJ, whatever options it names, and the request is sent again.
      offerVj_ = false;
      Send(w::ppp::kIpcp, w::cp::kConfigureRequest, nextId_++, IpcpRequest());
    }
  }

  // A fixed challenge, so ExpectedResponse can compute the digest a test should see.
  static constexpr std::uint8_t kChallengeBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  static constexpr std::span<const std::uint8_t> kChallenge{kChallengeBytes};

  ProbeOnFakeLink& probe_;
  std::uint16_t session_;
  PeerBehaviour b_;
  std::mutex mutex_;
  std::vector<SeenPacket> seen_;
  // Identifiers of the peer's own requests start at 100 and wrap at 255.
  std::uint8_t nextId_ = 100;
  bool lcpRequested_ = false;
  bool challenged_ = false;
  bool ipcpRequested_ = false;
  int responses_ = 0;
  // Initialised from b_, which is declared earlier and so already holds the behaviour.
  bool offerVj_ = b_.offerVj;
};

}  // namespace ratimo::test
