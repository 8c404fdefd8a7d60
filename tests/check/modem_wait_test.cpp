// The wait for internal modems before the access test, on scripted modem readings: a modem
// that synchronises after training, one that never does, and none at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "check/core/access_probe_step.h"
#include "tests/check/recording_report.h"

namespace ratimo::check {
namespace {

// Query takes readings from the front of a row until one is left. A row that was never scripted
// yields a default ModemReading, because the map's operator[] creates it empty.
class ScriptedModems final : public IModemStatus {
 public:
  // Each row answers its readings in turn and then keeps the last.
  std::map<int, std::vector<ModemReading>> rows;

  ModemReading Query(int row) override {
    auto& readings = rows[row];
    if (readings.empty()) return {};
    const ModemReading reading = readings.front();
    // Keeping the last reading lets a single scripted NoConnection reading repeat for every poll.
    if (readings.size() > 1) readings.erase(readings.begin());
    return reading;
  }
};

struct Waited {
  test::RecordingReport report;
  int pauses = 0;
  bool Has(const std::string& line) const {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
  }
};

// Runs the probe with no adapters and an abort flag that is never set. The pause callback does not
// sleep: it checks that each pause is 5 seconds and counts them.
Waited Wait(ScriptedModems& modems) {
  Waited waited;
  AdapterTable none;
  const std::atomic<bool> abort{false};
  RunAccessProbe(none, {}, {waited.report, modems, abort, [&](std::chrono::milliseconds pause) {
                              EXPECT_EQ(pause, std::chrono::milliseconds(5000));
                              ++waited.pauses;
                            }});
  return waited;
}

TEST(ModemWait, AModemThatSynchronisesAfterTrainingPasses) {
  ScriptedModems modems;
  const ModemReading training{ModemState::Training, "Das Orvel Modem befindet sich noch in der Trainingsphase, bitte warten!"};
  // Two training readings, then a synchronised one: the probe pauses after each training reading,
  // which gives 2 pauses.
  modems.rows[0] = {training, training, {ModemState::Synchronised, ""}};
  const Waited w = Wait(modems);
  EXPECT_TRUE(w.Has("page I: Orvel Modem gefunden."));
  EXPECT_TRUE(w.Has("page W: Das Orvel Modem befindet sich noch in der Trainingsphase, bitte warten!"));
  EXPECT_TRUE(w.Has("T0421 OK: Das Orvel Modem hat sich mit dem DSLAM synchronisiert."));
  EXPECT_EQ(w.pauses, 2);
  EXPECT_TRUE(w.report.error.Empty());
}

TEST(ModemWait, AModemThatNeverSynchronisesGivesUpAfterFortyOnePollsWithItsCode) {
  struct Case {
    int row;
    const char* code;
  };
  // Each modem row reports failure under its own code. 41 polls with a pause between each pair
  // give 40 pauses.
  for (const Case c : {Case{0, "T0420"}, Case{1, "T0?20"}, Case{2, "T0520"}}) {
    SCOPED_TRACE(c.code);
    ScriptedModems modems;
    modems.rows[c.row] = {{ModemState::NoConnection, "Das Modem hat keine Verbindung, bitte warten!"}};
    const Waited w = Wait(modems);
    EXPECT_TRUE(w.Has(std::string(c.code) + " E: Das Orvel Modem konnte sich nicht mit dem DSLAM synchronisieren!"));
    EXPECT_EQ(w.report.error.Code(), c.code);
    EXPECT_EQ(w.pauses, 40);
  }
}

TEST(ModemWait, WithoutModemsNothingWaits) {
  NoModems none;
  ScriptedModems empty;
  // No row is scripted, so every query returns a default reading and the wait never pauses.
  const Waited w = Wait(empty);
  EXPECT_EQ(w.pauses, 0);
  EXPECT_EQ(none.Query(0).state, ModemState::Absent);
}

}  // namespace
}  // namespace ratimo::check
