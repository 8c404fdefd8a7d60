// orvelcheck --batch as a user runs it over ssh: on a machine without adapters, with only a
// virtual one, and with arguments it cannot use.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/check/batch_process.h"
#include "tests/check/check_rig.h"

namespace ratimo::check {
namespace {

using Batch = test::CheckRig;

TEST_F(Batch, WithoutAnyAdapterTheRunEndsWithK1000) {
  const auto empty = rig().netns("empty");
  const auto run = test::RunBatchProcess(empty, outputDir() / "root");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.Last(), "Fehlerwert: K1000");
  EXPECT_TRUE(run.Has("Fehler : K1000: Es wurde kein aktiver Netzwerkadapter gefunden!"));
  EXPECT_TRUE(run.Has("Bitte überprüfen Sie die PC-Konfiguration."));
  // The same in one JSON object.
  const auto json = test::RunBatchProcess(empty, outputDir() / "root", {"--json"});
  EXPECT_EQ(json.status, 1);
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_NE(json.lines[0].find("\"passed\":false,\"code\":\"K1000\",\"advice\":\"Es wurde ein Fehler in der "
                               "PC-Konfiguration festgestellt.\\u000aFür den Orvel Internetzugang"),
            std::string::npos)
      << json.lines[0];
  EXPECT_NE(json.lines[0].find("\"adapter\":null,\"concentrators\":[]"), std::string::npos) << json.lines[0];
  // The log holds what was printed.
  EXPECT_TRUE(std::filesystem::exists(test::LogFileBelow(outputDir() / "root")));
}

TEST_F(Batch, WithOnlyAVirtualAdapterTheRunEndsWithK1010) {
  SetAlias("Büro");
  const auto run = test::RunBatchProcess(*near_, outputDir() / "root");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.Has("Info   :        virtueller Netzwerkadapter  \"Büro\" des Typs \"Ethernet (802.3)\" ist aktiv"));
  EXPECT_EQ(run.Last(), "Fehlerwert: K1010");
}

TEST_F(Batch, UnusableArgumentsAreRefusedWithAGermanText) {
  for (const auto& args : {std::vector<std::string>{"--adapter"}, {"--gibtsnicht"}}) {
    const auto run = test::RunBatchProcess(*near_, outputDir() / "root", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("orvelcheck: "), std::string::npos) << run.err;
    EXPECT_TRUE(run.lines.empty()) << "nothing was tested";
  }
}

// No concentrator answers: the questions decide. Left open they give K0000; answered from a file,
// the most important failure among the answers.
TEST_F(Batch, WithoutAConcentratorTheAnswersDecide) {
  const auto open = test::RunBatchProcess(*near_, outputDir() / "root");
  EXPECT_EQ(open.status, 1) << open.err;
  EXPECT_TRUE(open.Has("Fehler : T1000: Breitband-PoP anwortet nicht über \"Orvel DSL Adapter\" (PADO)"));
  EXPECT_EQ(open.Last(), "Fehlerwert: K0000");

  const auto answers = outputDir() / "antworten.txt";
  std::ofstream(answers) << "Ja, Orvel hat bereits funktioniert\n\n1\nNein\nNein\nnein\n";
  const auto answered = test::RunBatchProcess(*near_, outputDir() / "root", {"--answers", answers.string()});
  EXPECT_EQ(answered.status, 1) << answered.err;
  EXPECT_TRUE(answered.Has("Fehler : I0000: Das Problem tritt nur an bestimmten Tagen und/oder zu bestimmter Tageszeit auf."));
  EXPECT_TRUE(answered.Has("Q05    :        Tritt das Problem unabhängig von Wochentag und Uhrzeit auf?=Nein"));
  EXPECT_EQ(answered.Last(), "Fehlerwert: I0000");

  std::ofstream(answers) << "vielleicht\n";
  const auto refused = test::RunBatchProcess(*near_, outputDir() / "root", {"--answers", answers.string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("Zeile 1 der Antwortdatei passt nicht zur Frage"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.lines.empty()) << "nothing was tested";
}

// A user runs the check over ssh without root: the program's raw-socket capability is all it
// needs; without it the adapter cannot be opened, and the run says so with its code. The copy
// and its root live where any user may go (a build tree below /root would not do).
TEST_F(Batch, APlainUserNeedsOnlyTheRawSocketCapability) {
  rig().concentrator("ac", *far_, "eth0", {"--ac", "RigAC", "--service", "Test"});
  const test::PlainUserCopy copy;
  ASSERT_TRUE(copy.ready);
  const auto without = test::RunBatchProcess(*near_, copy.root, {"/s"}, copy.as, copy.program.string());
  EXPECT_EQ(without.status, 1) << without.err;
  EXPECT_TRUE(without.Has("Fehler : K1020: Konnte Adapter \"Orvel DSL Adapter\" nicht öffnen!"));
  EXPECT_EQ(without.Last(), "Fehlerwert: K1020");

  ASSERT_TRUE(copy.GrantRawSockets());
  const auto with = test::RunBatchProcess(*near_, copy.root, {"/s"}, copy.as, copy.program.string());
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_TRUE(with.Has("OK     : T1011: Breitband-PoP \"RigAC\" anwortet mit Service \"Test\" (PADO)"));
  EXPECT_EQ(with.Last(), "Ergebnis: Test bestanden");
  // Its log is the user's own.
  EXPECT_TRUE(std::filesystem::exists(copy.root / "home/nobody/.local/share/ratimo/OrvelCheck.txt"));
}

TEST_F(Batch, WithoutADisplayTheWizardSaysSoAndEnds) {
  const auto run = rig::runProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", ORVELCHECK});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("orvelcheck: Kein Bildschirm gefunden"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--batch"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ratimo::check
