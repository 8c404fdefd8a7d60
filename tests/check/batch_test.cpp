// orvelcheck --batch as a user runs it over ssh: on a machine without adapters, with only a
// virtual one, and with arguments it cannot use.
#include <gtest/gtest.h>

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
    EXPECT_NE(run.err.find("Aufruf: orvelcheck"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace ratimo::check
