// The access probe's exported functions for one adapter, as the lineprobe command and the
// wizard use them. The library's callbacks carry no context, so one ProbeLink of the process
// at a time receives them and hands them on to its handlers (on the probe's own threads).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lineprobe3.h"

namespace ratimo::probe::session {

// A PPP event with what its pointers showed during the call (they are valid only then).
struct PppEvent {
  int event = 0;
  int detail = 0;
  std::intptr_t value = 0;
  std::string text;                      // a server message or the challenger's name
  std::array<std::uint8_t, 4> address{};  // an address report, network order
};

struct Account {
  std::string user;
  std::string password;
};

// What a login configures.
struct PppPlan {
  Account account;
  bool pap = true;
  bool chap = true;
  // The name the CHAP secret is filed under (the concentrator's); empty: the account's user.
  std::string chapSecretName;
  bool mru = true;               // offer the MRU of a PPPoE link
  bool requestAddresses = true;  // ask for an address and both DNS servers
};

// What PPP reported over a login.
struct PppSummary {
  std::string auth;              // "pap", "chap" or empty
  int signal = 0;                // the last result signal, 0 none
  std::uint32_t addresses[4]{};  // own, peer, primary DNS, secondary DNS; network order, 0 = none
  std::string serverMessage;     // the last authentication message of the server
  std::vector<PppEvent> events;
};

enum class PppFailure {
  None,
  Unavailable,  // PPPInit refused
  BadAccount,   // user or password longer than the library takes
  Failed,       // the negotiation ended without the link up
};

struct PppOutcome {
  PppFailure failure = PppFailure::None;
  PppSummary summary;
};

class ProbeLink {
 public:
  // Sees every discovery reply in the request's record; replies to one PADI fill that record
  // one after the other, so a handler that keeps offers apart clears it after taking a copy.
  using RecordHandler = std::function<void(PadxRecord&)>;
  using EventHandler = std::function<void(const PppEvent&)>;
  using WhileUp = std::function<void(const PppSummary&)>;

  // Opens the adapter (DSL2CheckInit); OpenResult() tells how that went.
  ProbeLink(const std::string& interface, RecordHandler onRecord);
  ~ProbeLink();
  ProbeLink(const ProbeLink&) = delete;
  ProbeLink& operator=(const ProbeLink&) = delete;

  // PADX_RESULT_OK when open, else the library's negative result.
  int OpenResult() const { return openResult_; }
  bool IsOpen() const { return openResult_ == PADX_RESULT_OK; }
  const std::string& Description() const { return description_; }

  // DSL2PADxTest: the record's `code` says how many replies to wait for on entry.
  int Padx(PadxRecord& record, int code, const std::string& service, const std::string& hostUniq);

  // PPP on the session in `record`: configured by `plan`, run until the negotiation ended;
  // `whileUp` runs while the link is up; then PPP ends (the caller sends the PADT).
  PppOutcome RunPpp(PadxRecord& record, const PppPlan& plan, const EventHandler& onEvent, const WhileUp& whileUp);

 private:
  static void TakeRecord(PadxRecord* record);
  static void TakeEvent(int event, int detail, std::intptr_t value);

  // The library keeps pointing at the last record it was given (late replies land there, the
  // session's frames use it) until the adapter closes, so the records it sees are the link's own:
  // the caller's are copied in and out.
  PadxRecord request_{};
  PadxRecord session_{};
  RecordHandler onRecord_;
  EventHandler onEvent_;
  PppSummary summary_;
  int openResult_ = -1;
  std::string description_;
};

// The text of a received tag.
std::string TagText(const PadxTag& tag);

}  // namespace ratimo::probe::session
