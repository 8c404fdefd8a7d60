// The calls a telephony monitor has seen and the state each was last in; decides which
// disconnection is a failed dial (down after dial tone or dialing, never connected).
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace ratimo {

enum class CallState { Idle, Dialing, Connected, Disconnected, Other };

class CallRecords {
 public:
  // Records the new state of `call` (a record is made on first sight) and answers whether it
  // is a failed dial to report. Idle ends the call and frees its record.
  bool Update(const std::string& call, CallState state);
  // The call's object went away.
  void Forget(const std::string& call) { calls_.erase(call); }
  void Clear() { calls_.clear(); }
  std::size_t Count() const { return calls_.size(); }

 private:
  enum class Seen { None, Idle, Dialing, Connected };
  std::map<std::string, Seen> calls_;
};

}  // namespace ratimo
