// What the concentrators answered during the access test of one adapter. The probe's receive
// thread writes it through Take(); the step reads it after each request has returned.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "lineprobe3.h"

namespace ratimo::check {

struct Concentrator {
  PadxRecord offer{};            // its last PADO
  int plainOffers = 0;           // PADOs to the plain requests
  int serviceOffers = 0;         // PADOs to the service request
  std::vector<std::uint16_t> sessions;  // granted, at most three

  std::string Name() const;      // "AC=???" when it gave none
  std::vector<std::string> Services() const;
};

// A PADS that refused a session: whose, and why.
struct Refusal {
  std::string concentrator;
  std::string reason;
};

class DiscoveryStore {
 public:
  static constexpr std::size_t kSlots = 16;
  static constexpr std::size_t kSessionsPerConcentrator = 3;

  // One discovery frame as the probe hands it on; clears the record's tags afterwards so that
  // the next reply fills it afresh.
  void Take(PadxRecord& record);

  void Clear();
  std::vector<Concentrator> Concentrators() const;
  std::size_t Found() const;
  bool AnyOffer() const;
  bool AnySessionGranted() const;
  // Refusals since the last call.
  std::vector<Refusal> TakeRefusals();

  // Sessions open at the concentrators: granted ones, less those ended by a PADT either way
  // (each counted once, whichever side sent it first).
  int OpenSessions() const;
  void SessionEnded(const PadxRecord& session);

  // Set while the login run's session is up: a PADT that ends the last open session then
  // means the concentrator dropped the line.
  void SetLoginSessionUp(bool up);
  bool TakeUnexpectedEnd();

 private:
  Concentrator* SlotFor(const std::uint8_t* address);

  mutable std::mutex mutex_;
  std::vector<Concentrator> slots_;
  std::vector<Refusal> refusals_;
  std::set<std::pair<std::array<std::uint8_t, 6>, std::uint16_t>> open_;  // concentrator, session
  bool loginSessionUp_ = false;
  bool unexpectedEnd_ = false;
};

}  // namespace ratimo::check
