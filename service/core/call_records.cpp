/*
 * Keeps the last state each call reached and flags a disconnect that follows dialing without any
 * connect.
 */
#include "service/core/call_records.h"

namespace ratimo {

bool CallRecords::Update(const std::string& call, CallState state) {
  Seen& seen = calls_.try_emplace(call, Seen::None).first->second;
  bool failedDial = false;
  switch (state) {
    case CallState::Idle:
      calls_.erase(call);
      return false;
    case CallState::Dialing: seen = Seen::Dialing; break;
    case CallState::Connected: seen = Seen::Connected; break;
    // Connected overwrites Dialing, so a call that connected and then dropped returns false. The
    // record stays, so a repeated Disconnected after dialing returns true again.
    case CallState::Disconnected: failedDial = seen == Seen::Dialing; break;
    case CallState::Other: break;
  }
  return failedDial;
}

}  // namespace ratimo
