// Failed dials as the telephony monitor decides them, and the DSL line check's library.
#include <gtest/gtest.h>

#include "service/core/call_records.h"
#include "service/core/dsl_check.h"

namespace ratimo {
namespace {

using S = CallState;

TEST(CallRecords, OnlyACallThatWentDownWhileDialingIsAFailedDial) {
  struct {
    const char* what;
    std::vector<S> states;
    std::vector<bool> reports;
  } cases[] = {
      {"busy line", {S::Dialing, S::Dialing, S::Disconnected, S::Idle}, {false, false, true, false}},
      {"connected, later down", {S::Dialing, S::Connected, S::Disconnected, S::Idle}, {false, false, false, false}},
      {"first seen down", {S::Disconnected, S::Idle}, {false, false}},
      {"other states change nothing", {S::Dialing, S::Other, S::Disconnected}, {false, false, true}},
      {"idle starts afresh", {S::Dialing, S::Idle, S::Disconnected}, {false, false, false}},
  };
  for (const auto& c : cases) {
    CallRecords calls;
    for (std::size_t i = 0; i < c.states.size(); ++i)
      EXPECT_EQ(calls.Update("/modem/0", c.states[i]), c.reports[i]) << c.what << " step " << i;
  }
}

TEST(CallRecords, RecordsAreFreedWhenIdleOrWhenTheirObjectGoes) {
  CallRecords calls;
  calls.Update("a", S::Dialing);
  calls.Update("b", S::Dialing);
  calls.Update("a", S::Idle);
  EXPECT_EQ(calls.Count(), 1u);
  calls.Forget("b");
  EXPECT_EQ(calls.Count(), 0u);
  // A call that went away is no failed dial when its state arrives late.
  EXPECT_FALSE(calls.Update("b", S::Disconnected));
}

TEST(DslCheck, MissingProbeLibraryOrEntryPointIsFileNotFound) {
  EXPECT_EQ(CheckDsl("liblineprobe-not-installed.so"), HRESULT_FILE_NOT_FOUND);
  EXPECT_EQ(CheckDsl(kLineProbeLibrary), HRESULT_FILE_NOT_FOUND);
  // A library without the three entry points.
  EXPECT_EQ(CheckDsl("libm.so.6"), HRESULT_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace ratimo
