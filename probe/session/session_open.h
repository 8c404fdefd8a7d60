// A PPPoE session from the first concentrator that offers one.
#pragma once
#include <string>

#include "probe/session/probe_link.h"

namespace ratimo::probe::session {

enum class SessionFailure {
  None,
  SendFailed,  // the probe could not send (see `probeResult`)
  NoOffer,     // no concentrator answered the PADIs
  Refused,     // the concentrator answered the PADR with an error or no session
  NoSession,   // no PADS came
};

struct SessionOpening {
  SessionFailure failure = SessionFailure::None;
  int probeResult = 0;
};

// PADI up to `attempts` times (a concentrator may miss one), then PADR to the offer. On success
// `record` holds the session.
SessionOpening OpenSession(ProbeLink& link, PadxRecord& record, const std::string& service,
                           const std::string& hostUniq, int attempts);

}  // namespace ratimo::probe::session
