// PAP (RFC 1334) and CHAP with MD5 (RFC 1994): the probe authenticating itself to the access
// concentrator, and the small authenticator side a peer's Nak can ask for.
#pragma once
#include <string>
#include <vector>

#include "probe/ppp/fsm.h"
#include "probe/wire/ppp.h"

namespace ratimo::probe {

class Pap final : public FsmProtocol {
 public:
  explicit Pap(PppEngine& engine) : engine_(engine) {}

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
  PppEngine& engine_;
  std::string user_;
  std::string password_;
  int refusals_ = 0;
};

class Chap final : public FsmProtocol {
 public:
  explicit Chap(PppEngine& engine) : engine_(engine) {}

  void StartPeer();
  void StartAuthenticator();
  void Input(const wire::ControlPacket& packet);

  // The Challenge, when the probe authenticates the peer.
  std::optional<std::vector<std::uint8_t>> MakeRequest() override;
  void GaveUp() override;

 private:
  void AnswerChallenge(const wire::ControlPacket& packet);
  void CheckResponse(const wire::ControlPacket& packet);

  PppEngine& engine_;
  std::vector<std::uint8_t> challenge_;
  std::string challengerName_;  // terminated, for event 7
};

}  // namespace ratimo::probe
