/*
 * Collects the discovery replies from one adapter's concentrators and answers questions about
 * them, all under one mutex. Take() sorts each frame by its code. An offer (PADO) creates or
 * updates the concentrator's slot, keyed by its six-byte address. A confirmation (PADS) records
 * either a refusal or a granted session in the slot and in the open set. A termination (PADT)
 * removes a session from the open set. Readers get copies or counts; TakeRefusals and
 * TakeUnexpectedEnd reset what they return, and Clear() empties everything.
 */
#include "check/core/discovery_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "probe/session/probe_link.h"

namespace ratimo::check {
namespace {


// Replies to the service request carry its Host-Uniq.
bool AnswersServiceRequest(const PadxRecord& record) {
  // An offer counts as an answer to the service request when its Host-Uniq text contains "Service"
  // anywhere; every other offer is counted as plain.
  return probe::session::TagText(record.hostUniq).find("Service") != std::string::npos;
}

// Pairs the concentrator's address with the session number, so equal session numbers from two
// concentrators stay apart in open_.
std::pair<std::array<std::uint8_t, 6>, std::uint16_t> SessionKey(const PadxRecord& record) {
  std::array<std::uint8_t, 6> address;
  std::memcpy(address.data(), record.acAddress, 6);
  return {address, record.sessionId};
}

// Frames with an all-zero source address get no slot (see Take), so they can never create a
// concentrator.
bool ZeroAddress(const std::uint8_t* address) {
  return std::all_of(address, address + 6, [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

std::string Concentrator::Name() const {
  const std::string name = offer.acName.type ? probe::session::TagText(offer.acName) : "";
  return name.empty() ? "AC=???" : name;
}

// Only slots tagged as service names are listed, in their stored order; other slots are skipped.
std::vector<std::string> Concentrator::Services() const {
  std::vector<std::string> services;
  for (const auto& slot : offer.serviceNames)
    if (slot.type == PADX_TAG_SERVICE_NAME) services.push_back(probe::session::TagText(slot));
  return services;
}

// Linear search by address. A new slot gets only its address copied. Once kSlots (16)
// concentrators are stored, an unknown address gets null, so its PADO and PADS frames are dropped;
// PADT handling does not need a slot.
Concentrator* DiscoveryStore::SlotFor(const std::uint8_t* address) {
  for (auto& slot : slots_)
    if (std::memcmp(slot.offer.acAddress, address, 6) == 0) return &slot;
  if (slots_.size() == kSlots) return nullptr;
  slots_.emplace_back();
  std::memcpy(slots_.back().offer.acAddress, address, 6);
  return &slots_.back();
}

void DiscoveryStore::Take(PadxRecord& record) {
  // The code is saved first because the record is cleared at the end.
  const std::uint32_t code = record.code;
  {
    std::lock_guard lock(mutex_);
    Concentrator* slot = ZeroAddress(record.acAddress) ? nullptr : SlotFor(record.acAddress);
    if (slot && code == PADX_CODE_PADO) {
      // The whole frame becomes the stored offer, but its session number is zeroed, since an offer
      // grants no session.
      slot->offer = record;
      slot->offer.sessionId = 0;
      if (AnswersServiceRequest(record))
        ++slot->serviceOffers;
      else
        ++slot->plainOffers;
    } else if (slot && code == PADX_CODE_PADS) {
      // An error tag or no session number is a refusal, whatever else the frame says.
      if (record.error.type != 0 || record.sessionId == 0) {
        refusals_.push_back({slot->Name(), record.error.type ? probe::session::TagText(record.error)
                                                             : std::string("keine Sitzungsnummer")});
      } else if (slot->sessions.size() < kSessionsPerConcentrator &&
                 std::find(slot->sessions.begin(), slot->sessions.end(), record.sessionId) == slot->sessions.end()) {
        // A new session number is kept in the slot only while it holds fewer than three and does
        // not hold this number already.
        slot->sessions.push_back(record.sessionId);
        open_.insert(SessionKey(record));
      } else {
        // A fourth or repeated session still counts as open; open_ is a set, so a repeat is
        // counted once.
        open_.insert(SessionKey(record));  // the login run's session
      }
    } else if (code == PADX_CODE_PADT && open_.erase(SessionKey(record)) == 1) {
      // The flag is raised only when this PADT removed the last open session while the login
      // session was marked up.
      if (open_.empty() && loginSessionUp_) unexpectedEnd_ = true;
    }
  }
  // Keep what identifies the session the caller asked for; the next reply brings its own tags.
  const PadxRecord kept = record;
  // Everything except code, address, session number, cookie, relay id and error is zeroed. For
  // example, the name and service-name tags of this PADO do not survive into the next frame's
  // record.
  std::memset(&record, 0, sizeof record);
  record.code = code;
  std::memcpy(record.acAddress, kept.acAddress, 6);
  record.sessionId = kept.sessionId;
  record.acCookie = kept.acCookie;
  record.relaySessionId = kept.relaySessionId;
  record.error = kept.error;
}

void DiscoveryStore::Clear() {
  std::lock_guard lock(mutex_);
  slots_.clear();
  refusals_.clear();
  open_.clear();
  loginSessionUp_ = false;
  unexpectedEnd_ = false;
}

std::vector<Concentrator> DiscoveryStore::Concentrators() const {
  std::lock_guard lock(mutex_);
  return slots_;
}

std::size_t DiscoveryStore::Found() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

bool DiscoveryStore::AnyOffer() const {
  std::lock_guard lock(mutex_);
  return std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return s.plainOffers > 0; });
}

bool DiscoveryStore::AnySessionGranted() const {
  std::lock_guard lock(mutex_);
  return std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return !s.sessions.empty(); });
}

std::vector<Refusal> DiscoveryStore::TakeRefusals() {
  std::lock_guard lock(mutex_);
  // Returns the gathered refusals and leaves the list empty.
  return std::exchange(refusals_, {});
}

int DiscoveryStore::OpenSessions() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(open_.size());
}

void DiscoveryStore::SessionEnded(const PadxRecord& session) {
  std::lock_guard lock(mutex_);
  // Erasing here makes a later PADT for the same session find nothing in Take, so the session is
  // not counted twice.
  open_.erase(SessionKey(session));
}

void DiscoveryStore::SetLoginSessionUp(bool up) {
  std::lock_guard lock(mutex_);
  loginSessionUp_ = up;
}

bool DiscoveryStore::TakeUnexpectedEnd() {
  std::lock_guard lock(mutex_);
  // Reports the flag once and resets it.
  return std::exchange(unexpectedEnd_, false);
}

}  // namespace ratimo::check
