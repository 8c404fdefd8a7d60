/*
 * Gives the library's context-free callbacks a target: a file-scope pointer, guarded by a mutex,
 * names the one ProbeLink that receives discovery records and PPP events, and each new link takes
 * it over. The constructor claims it before DSL2CheckInit, and the destructor gives it up after
 * DSL2CheckDeInit. Padx and RunPpp copy the caller's record into a member record, call the library
 * and copy the result back. RunPpp installs the event handler and empties the summary under the
 * lock, then initialises PPP, configures it from the plan, runs the test, shows `whileUp` a
 * snapshot and deinitialises PPP, while TakeEvent folds each event into the summary.
 */
#include "probe/session/probe_link.h"

#include <cstring>
#include <mutex>

#include "probe/wire/pppoe.h"

namespace ratimo::probe::session {
namespace {

constexpr std::size_t kMaxAccountText = 127;   // PapUserRecord's fields less their terminator
// Limits for CHAP only: an account over them still logs in by PAP, because ConfigurePpp then skips
// CHAP instead of failing.
constexpr std::size_t kMaxChapSecret = 32;
constexpr std::size_t kMaxChapName = 100;

// The link that receives the library's callbacks; guarded so that a callback never reaches a
// link that is going away.
std::mutex current;
// Null while no link is open; read and written only with `current` held.
ProbeLink* receiver = nullptr;

// The payload defaults to null for codes that carry none. ConfigurePpp ignores the returned value.
int Configure(std::uint32_t code, std::uint32_t size = 0, const void* payload = nullptr) {
  const PppConfigRequest request{code, size, payload};
  return PPPConfig(&request);
}

// Returns false only for a user or password over 127 characters, checked before any configuration
// call, so nothing is configured on that path.
bool ConfigurePpp(const PppPlan& plan) {
  const Account& account = plan.account;
  if (account.user.size() > kMaxAccountText || account.password.size() > kMaxAccountText) return false;
  if (plan.pap) {
    // Value-initialised, so the byte after the copied text is zero.
    PapUserRecord user{};
    std::memcpy(user.user, account.user.data(), account.user.size());
    std::memcpy(user.password, account.password.data(), account.password.size());
    Configure(PPP_CONFIG_WANT_PAP);
    Configure(PPP_CONFIG_PAP_USER, sizeof user, &user);
  }
  // The CHAP secret is filed under the plan's name when one is given, else under the account's
  // user.
  const std::string& secretName = plan.chapSecretName.empty() ? account.user : plan.chapSecretName;
  // If any limit is exceeded, CHAP is left out and the function still returns true. For example, a
  // 40-character password passes the 127 check, so only PAP is offered.
  if (plan.chap && account.password.size() <= kMaxChapSecret && !account.user.empty() &&
      account.user.size() <= kMaxChapName && secretName.size() <= kMaxChapName) {
    // One byte longer than the longest name and zeroed, so the copied name is always terminated;
    // the whole buffer is passed.
    char machine[kMaxChapName + 1] = {};
    std::memcpy(machine, account.user.data(), account.user.size());
    ChapSecretRecord secret{};
    std::memcpy(secret.name, secretName.data(), secretName.size());
    std::memcpy(secret.secret, account.password.data(), account.password.size());
    // The secret's length is passed explicitly rather than through a terminator.
    secret.secretLength = static_cast<std::uint32_t>(account.password.size());
    Configure(PPP_CONFIG_WANT_CHAP);
    Configure(PPP_CONFIG_CHAP_MACHINE_NAME, sizeof machine, machine);
    Configure(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret);
  }
  if (plan.mru) {
    const std::uint32_t mru = wire::pppoe::kPppMtu;
    Configure(PPP_CONFIG_MRU, sizeof mru, &mru);
  }
  // These three requests carry no payload.
  if (plan.requestAddresses) {
    Configure(PPP_CONFIG_IP_ADDRESS);
    Configure(PPP_CONFIG_PRIMARY_DNS);
    Configure(PPP_CONFIG_SECONDARY_DNS);
  }
  return true;
}

// The event with copies of what its pointers show.
PppEvent Copied(int event, int detail, std::intptr_t value) {
  // `value` is kept as a number as well. The pointers it may carry are valid only during the
  // callback, so their contents are copied out here.
  PppEvent copy{event, detail, value, {}, {}};
  const auto* bytes = reinterpret_cast<const char*>(value);
  if ((event == PPP_EVENT_SERVER_MESSAGE || event == PPP_EVENT_SERVER_TEXT) && bytes && detail > 0)
    copy.text.assign(bytes, static_cast<std::size_t>(detail));
  if (event == PPP_EVENT_ADDRESS && bytes) std::memcpy(copy.address.data(), bytes, 4);
  return copy;
}

// Called with `current` held. The last PAP or CHAP start phase sets `auth`, and the last status
// other than success sets `signal`. Address reports 1 to 4 fill slots 0 to 3, so detail 3 fills
// `addresses[2]`, the primary DNS. Every event is appended to `events`.
void Summarize(PppSummary& summary, const PppEvent& e) {
  if (e.event == PPP_EVENT_PHASE && e.detail == PPP_PHASE_PAP_START) summary.auth = "pap";
  if (e.event == PPP_EVENT_PHASE && e.detail == PPP_PHASE_CHAP_START) summary.auth = "chap";
  if (e.event == PPP_EVENT_NEGOTIATION_STATUS && e.detail != PPP_STATUS_RUN_SUCCEEDED) summary.signal = e.detail;
  if (e.event == PPP_EVENT_ADDRESS && e.detail >= 1 && e.detail <= 4)
    std::memcpy(&summary.addresses[e.detail - 1], e.address.data(), 4);
  if (e.event == PPP_EVENT_SERVER_MESSAGE) summary.serverMessage = e.text;
  summary.events.push_back(e);
}

}  // namespace

std::string TagText(const PadxTag& tag) {
  // The length is clamped to the value array, so a tag whose stated length is too large cannot
  // read past it.
  return std::string(reinterpret_cast<const char*>(tag.value), std::min<std::size_t>(tag.length, sizeof tag.value));
}

ProbeLink::ProbeLink(const std::string& interface, RecordHandler onRecord) : onRecord_(std::move(onRecord)) {
  {
    std::lock_guard lock(current);
    // Set before DSL2CheckInit, so records arriving during the open already reach this link.
    receiver = this;
  }
  char description[256] = {};
  openResult_ = DSL2CheckInit(&ProbeLink::TakeRecord, interface.c_str(), description, sizeof description);
  description_ = description;
}

ProbeLink::~ProbeLink() {
  // The adapter is closed first, then the receiver is cleared, but only if no later link has taken
  // it over.
  DSL2CheckDeInit();
  std::lock_guard lock(current);
  if (receiver == this) receiver = nullptr;
}

int ProbeLink::Padx(PadxRecord& record, int code, const std::string& service, const std::string& hostUniq) {
  // The library keeps a pointer to the record it was given, so it gets the member copy. Empty
  // strings are passed as null.
  request_ = record;
  const int result = DSL2PADxTest(&request_, code, service.empty() ? nullptr : service.c_str(),
                                  hostUniq.empty() ? nullptr : hostUniq.c_str());
  record = request_;
  return result;
}

void ProbeLink::TakeRecord(PadxRecord* record) {
  std::lock_guard lock(current);
  // The handler runs with `current` held and may change the record, as TakeOffer does when it
  // clears it.
  if (receiver && receiver->onRecord_ && record) receiver->onRecord_(*record);
}

void ProbeLink::TakeEvent(int event, int detail, std::intptr_t value) {
  // Session frames are dropped before any copy is made.
  if (event == PPP_EVENT_SESSION_FRAME) return;
  const PppEvent copy = Copied(event, detail, value);
  std::lock_guard lock(current);
  if (!receiver) return;
  Summarize(receiver->summary_, copy);
  // The handler runs with `current` held, so it must not lock `current` itself.
  if (receiver->onEvent_) receiver->onEvent_(copy);
}

PppOutcome ProbeLink::RunPpp(PadxRecord& record, const PppPlan& plan, const EventHandler& onEvent,
                             const WhileUp& whileUp) {
  PppOutcome outcome;
  {
    std::lock_guard lock(current);
    onEvent_ = onEvent;
    summary_ = {};
  }
  // If PPPInit fails, PPPDeinit is not called.
  if (PPPInit(&ProbeLink::TakeEvent) != PPP_RESULT_OK) {
    outcome.failure = PppFailure::Unavailable;
  } else if (!ConfigurePpp(plan)) {
    outcome.failure = PppFailure::BadAccount;
    PPPDeinit();
  } else {
    session_ = record;
    const bool up = PPPRunTest(&session_) == PPP_RESULT_OK;
    record = session_;
    if (!up) outcome.failure = PppFailure::Failed;
    // `whileUp` runs only when the link came up. It gets a copy taken under the lock and runs
    // without the lock, so events can still arrive meanwhile.
    if (up && whileUp) {
      PppSummary seen;
      {
        std::lock_guard lock(current);
        seen = summary_;
      }
      whileUp(seen);
    }
    PPPDeinit();
  }
  std::lock_guard lock(current);
  // The handler is cleared before returning, so later events are only summarised.
  onEvent_ = nullptr;
  outcome.summary = summary_;
  return outcome;
}

}  // namespace ratimo::probe::session
