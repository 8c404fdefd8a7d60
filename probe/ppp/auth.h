// PAP (RFC 1334) and CHAP with MD5 (RFC 1994): the probe authenticating itself to the access
// concentrator, and the small authenticator side a peer's Nak can ask for.
#pragma once
#include <string>
#include <vector>

#include "probe/ppp/auth_demands.h"
#include "probe/ppp/fsm.h"
#include "probe/ppp/secrets.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

// Authentication runs on its automaton's states and restart timer only: the request, ack, nak
// and reject checks answer "accepted".
inline constexpr FsmConstants kPapConstants{wire::ppp::kPap, CodesUpTo(3), 100, 5, 0, 3000};
inline constexpr FsmConstants kChapConstants{wire::ppp::kChap, CodesUpTo(3), 100, 0, 0, 3000};

class Pap final : public FsmProtocol {
 public:
  Pap(PppHost& host, PppLink& link, AuthDemands& demands)
      : host_(host), link_(link), demands_(demands), fsm_(host, kPapConstants, *this) {}

  Fsm& Automaton() { return fsm_; }

  // Each field is taken up to its terminator or its 128-byte end.
  void SetUser(const char (&user)[128], const char (&password)[128]);
  // The probe sends its request now and repeats it on the restart timer.
  void StartPeer();
  // Waits for the peer's request; there is no user list, so every login is refused.
  void StartAuthenticator();
  void Input(const wire::ControlPacket& packet);

  std::optional<std::vector<std::uint8_t>> MakeRequest() override;
  void GaveUp() override;

 private:
  PppHost& host_;
  PppLink& link_;
  AuthDemands& demands_;
  Fsm fsm_;
  std::string user_;
  std::string password_;
  int refusals_ = 0;
};

class Chap final : public FsmProtocol {
 public:
  Chap(PppHost& host, PppLink& link, AuthDemands& demands)
      : host_(host), link_(link), demands_(demands), fsm_(host, kChapConstants, *this) {}

  Fsm& Automaton() { return fsm_; }
  // The secrets answer every Challenge, whatever name it carries; the machine name is the
  // Name of every Response and of our own Challenge.
  ChapSecrets& Secrets() { return secrets_; }
  void SetMachineName(std::string name) { machineName_ = std::move(name); }

  void StartPeer();
  void StartAuthenticator();
  void Input(const wire::ControlPacket& packet);

  // The Challenge, when the probe authenticates the peer.
  std::optional<std::vector<std::uint8_t>> MakeRequest() override;
  void GaveUp() override;

 private:
  void AnswerChallenge(const wire::ControlPacket& packet);
  void CheckResponse(const wire::ControlPacket& packet);

  PppHost& host_;
  PppLink& link_;
  AuthDemands& demands_;
  Fsm fsm_;
  ChapSecrets secrets_;
  std::string machineName_;
  std::vector<std::uint8_t> challenge_;
  std::string challengerName_;  // terminated, for event 7
};

}  // namespace ratimo::probe
