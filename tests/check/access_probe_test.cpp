// The access test's discovery against pppoe-server: offers counted per concentrator, the "Test"
// service, sessions granted and refused, each with its line and code. Setup mode stops before
// the test login, which needs PPP (see login_run_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "check/core/access_probe_step.h"
#include "check/core/adapter_check.h"
#include "platform/netlink/link_dump.h"
#include "tests/check/check_rig.h"
#include "tests/check/recording_report.h"

namespace ratimo::check {
namespace {

// Everything one run leaves to check: the probe's result, the report's lines and error, and the
// adapter table from the first step.
struct Outcome {
  AccessProbeResult result;
  test::RecordingReport report;
  AdapterTable adapters;

  // Matches a whole report line exactly, so an expected line must include its code prefix and
  // exact spacing.
  bool Has(const std::string& line) const {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
  }
  // The whole report, one line each, appended to failed expectations so the actual output shows.
  std::string All() const {
    std::string text;
    for (const auto& line : report.lines) text += line + "\n";
    return text;
  }
};

class AccessProbe : public test::CheckRig {
 protected:
  // Runs the adapter check and then the access probe, both in setup mode, inside the near side of
  // the rig; in is held to the end so that both steps run entered.
  Outcome Run() {
    Outcome outcome;
    auto in = near_->enter();
    AdapterCheckInput input;
    netlink::RtnlLinkDump dump;
    // A failed link dump is recorded as a failure, but the run goes on with whatever links were
    // read.
    EXPECT_EQ(dump.Dump(input.links), 0);
    StartOptions start;
    start.setupMode = true;
    test::RecordingReport step1;
    // The adapter check's own report lines go to step1 and are not kept; only its table feeds the
    // probe.
    outcome.adapters = RunAdapterCheck(input, netlink::LinkDescriber{std::filesystem::path()}, start, step1).table;
    AccessProbeSettings settings;
    settings.setupMode = true;
    // Never set, so the probe is not asked to stop early; no modems are offered either.
    const std::atomic<bool> abort{false};
    NoModems modems;
    outcome.result = RunAccessProbe(outcome.adapters, settings, {outcome.report, modems, abort, nullptr});
    return outcome;
  }
};

// With one concentrator offering "Test" and "internet", every line from the adapter to overall
// success appears, including the multisession line T1331.
TEST_F(AccessProbe, AConcentratorWithTheTestServiceAnswersEveryRequestAndGrantsThreeSessions) {
  rig().concentrator("ac", *far_, "eth0", {"--ac", "RigAC", "--service", "Test", "--service", "internet"});
  const Outcome o = Run();
  for (const char* line : {"K1021 OK: Netzwerkadapter \"Orvel DSL Adapter\" kann geöffnet werden",
                           "T1001 OK: Breitband-PoP \"RigAC\" anwortet (PADO) mit Service \"Test\",\"internet\"",
                           "OK: Zugriff auf \"RigAC\" über \"Orvel DSL Adapter\" erfolgreich",
                           "T1011 OK: Breitband-PoP \"RigAC\" anwortet mit Service \"Test\" (PADO)",
                           "T1041 OK: Breitband-PoP \"RigAC\" Verbindungswunsch akzeptiert  (PADS)",
                           "T1331 OK: Multisessiontest über Breitband-PoP \"RigAC\" (PADS)",
                           "OK: Orvel Verbindungstest erfolgreich!"})
    EXPECT_TRUE(o.Has(line)) << line << "\n" << o.All();
  EXPECT_TRUE(o.result.passed);
  EXPECT_TRUE(o.report.error.Empty()) << o.report.error.Code();
  EXPECT_EQ(o.result.concentrators, std::vector<std::string>{"RigAC"});
  EXPECT_TRUE(o.adapters.rows[0].passed);
}

// Without "Test", T1110 becomes the step's error code, and its text names the concentrator.
TEST_F(AccessProbe, AConcentratorWithoutTheTestServiceIsReportedWithItsCode) {
  rig().concentrator("ac", *far_, "eth0", {"--ac", "RigAC", "--service", "internet"});
  const Outcome o = Run();
  EXPECT_TRUE(o.Has("T1110 E: Breitband-PoP \"RigAC\" anwortet nicht auf Service \"Test\" (PADO)")) << o.All();
  EXPECT_EQ(o.report.error.Code(), "T1110");
  EXPECT_EQ(o.report.error.Text(), "Internetzugang (zuständiger Breitband-PoP: RigAC) antwortet nicht korrekt.");
}

TEST_F(AccessProbe, TwoConcentratorsAreTestedEachAndOnlyTheOneWithTheServiceAnswersIt) {
  // A second namespace is joined to far_ by a veth pair and bridged with eth0, so that both
  // concentrators answer on one segment.
  const auto bridge = rig().netns("lan");
  rig().call({"veth", far_->name(), "eth1", bridge.name(), "p0"});
  rig().bridge(*far_, "br0", {"eth0", "eth1"});
  rig().concentrator("one", *far_, "br0", {"--ac", "ErsterAC", "--service", "Test"});
  rig().concentrator("two", bridge, "p0", {"--ac", "ZweiterAC", "--service", "internet"});
  const Outcome o = Run();
  EXPECT_TRUE(o.Has("T1001 OK: Breitband-PoP \"ErsterAC\" anwortet (PADO) mit Service \"Test\"")) << o.All();
  EXPECT_TRUE(o.Has("T1001 OK: Breitband-PoP \"ZweiterAC\" anwortet (PADO) mit Service \"internet\"")) << o.All();
  EXPECT_TRUE(o.Has("T1011 OK: Breitband-PoP \"ErsterAC\" anwortet mit Service \"Test\" (PADO)")) << o.All();
  EXPECT_TRUE(o.report.error.Empty()) << o.report.error.Code();
  // Both concentrators are counted, though only ErsterAC offers the service.
  EXPECT_EQ(o.result.concentrators.size(), 2u);
}

TEST_F(AccessProbe, SessionsBeyondTheConcentratorsLimitAreRefusalsNotAcceptances) {
  // The one session allowed stays open, so the second and third requests are refused.
  const auto holder = outputDir() / "hold-session";
  std::filesystem::create_directories(outputDir());
  // The session program only sleeps, so the granted session stays open for the rest of the test.
  std::ofstream(holder) << "#!/bin/sh\nexec sleep 60\n";
  std::filesystem::permissions(holder, std::filesystem::perms::owner_all);
  rig().concentrator("ac", *far_, "eth0",
                     {"--ac", "RigAC", "--service", "Test", "--sessions", "1", "--session-program", holder.string()});
  const Outcome o = Run();
  EXPECT_TRUE(o.Has("T1041 OK: Breitband-PoP \"RigAC\" Verbindungswunsch akzeptiert  (PADS)")) << o.All();
  // With only one session granted, the multisession line carries T1131 instead of T1331.
  EXPECT_TRUE(o.Has("T1131 OK: Multisessiontest über Breitband-PoP \"RigAC\" (PADS)")) << o.All();
  const auto refusals = std::count_if(o.report.lines.begin(), o.report.lines.end(), [](const std::string& line) {
    return line.starts_with("E: Internetzugang (zuständiger Breitband-PoP: RigAC) hat Verbindungswunsch abgelehnt mit (");
  });
  // Of the three session requests, one is accepted and two are refused.
  EXPECT_EQ(refusals, 2) << o.All();
  // The service answered right, so a refusal does not become the step's code.
  EXPECT_TRUE(o.report.error.Empty()) << o.report.error.Code();
}

// Without any concentrator the discovery gets no offer, so the step fails and asks for its log to
// be shown.
TEST_F(AccessProbe, NoConcentratorFailsTheStep) {
  const Outcome o = Run();
  EXPECT_TRUE(o.Has("T1000 E: Breitband-PoP anwortet nicht über \"Orvel DSL Adapter\" (PADO)")) << o.All();
  EXPECT_TRUE(o.Has("E: Orvel Verbindungstest gescheitert!")) << o.All();
  EXPECT_FALSE(o.result.passed);
  EXPECT_TRUE(o.result.showLog);
}

}  // namespace
}  // namespace ratimo::check
