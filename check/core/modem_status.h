// The internal DSL modems the access test waits for. Their drivers are outside this system;
// a status source tells, per modem row, whether one is there and what state it is in.
#pragma once
#include <string>

namespace ratimo::check {

enum class ModemState { Absent, Ready, Synchronised, NoConnection, Training, Failed };

struct ModemReading {
  ModemState state = ModemState::Absent;
  std::string message;  // the driver's word for a state that is not ready, as the user reads it
};

class IModemStatus {
 public:
  virtual ~IModemStatus() = default;
  // Row 0..3 of the modem table.
  virtual ModemReading Query(int row) = 0;
};

// This PC's modems: none of the kinds the table names has a Linux driver.
class NoModems final : public IModemStatus {
 public:
  ModemReading Query(int) override { return {}; }
};

}  // namespace ratimo::check
