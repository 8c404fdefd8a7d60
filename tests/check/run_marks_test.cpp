// The wizard's marks in the machine's registry: a crash is seen at the next start, the log
// window comes back where it was (or at its default when that is off the screen), a normal end
// leaves what the user interface needs to start it again, and a machine file the user may not
// write costs nothing but the marks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "check/core/run_marks.h"
#include "common/registry_keys.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

constexpr WindowRect kScreen{0, 0, 1024, 768};

class RunMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/run-marks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    registry_ = Registry::Open(dir_ / "machine.db", dir_ / "user.db");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::optional<std::uint32_t> Dword(const char* key, const char* name) {
    const auto value = registry_->GetValue(RegRoot::HKLM, key, name);
    return value ? value->AsDword() : std::nullopt;
  }

  fs::path dir_;
  std::unique_ptr<Registry> registry_;
};

TEST(WindowPlace, TheStoredPlaceCountsOnlyWhileItReachesTheScreen) {
  struct Case {
    std::optional<WindowRect> stored;
    WindowRect placed;
  };
  const Case cases[] = {
      {std::nullopt, kDefaultWindowRect},
      {WindowRect{100, 50, 700, 550}, WindowRect{100, 50, 700, 550}},
      {WindowRect{1000, 700, 1600, 1200}, WindowRect{1000, 700, 1600, 1200}},  // a corner still shows
      {WindowRect{1024, 0, 1524, 400}, kDefaultWindowRect},                     // right of the screen
      {WindowRect{-600, -500, -100, -100}, kDefaultWindowRect},                 // above and left
      {WindowRect{300, 300, 300, 500}, kDefaultWindowRect},                     // no width
  };
  for (const Case& c : cases) EXPECT_EQ(PlacedOnScreen(c.stored, kScreen), c.placed);
}

TEST(WindowPlace, SixteenBytesLeftTopRightBottomLittleEndian) {
  const WindowRect rect{-2, 1, 500, 0x01020304};
  const auto bytes = EncodeRect(rect);
  const std::vector<std::uint8_t> expected{0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xF4, 1, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeRect(bytes), rect);
  EXPECT_EQ(DecodeRect({1, 2, 3}), std::nullopt);
}

TEST_F(RunMarks, ACrashIsSeenAtTheNextStartAndANormalEndClearsIt) {
  EXPECT_FALSE(MarkRunStarted(*registry_));
  EXPECT_EQ(Dword(keys::kCheckConfiguration, "LastCrashed"), 1u);
  EXPECT_TRUE(MarkRunStarted(*registry_)) << "the first run never ended";
  const std::string check16 = std::string(keys::kCheck) + "\\Check16";
  ASSERT_EQ(registry_->CreateKey(RegRoot::HKLM, check16), REG_OK);

  MarkRunEnded(*registry_, {"/usr/bin/orvelcheck", "/p3", {20, 30, 620, 530}});
  EXPECT_EQ(Dword(keys::kCheckConfiguration, "LastCrashed"), 0u);
  EXPECT_EQ(registry_->GetValue(RegRoot::HKLM, keys::kCheck, "LastPath")->AsString(), "/usr/bin/orvelcheck");
  EXPECT_EQ(registry_->GetValue(RegRoot::HKLM, keys::kCheck, "CmdLine")->AsString(), "/p3");
  EXPECT_FALSE(registry_->KeyExists(RegRoot::HKLM, check16));
  EXPECT_EQ(StoredWindowRect(*registry_, kScreen), (WindowRect{20, 30, 620, 530}));
  EXPECT_FALSE(MarkRunStarted(*registry_));
}

TEST_F(RunMarks, AMachineFileThatCannotBeWrittenCostsOnlyTheMarks) {
  // A machine file below a plain file: no write can ever create it (even for root).
  std::ofstream(dir_ / "plain") << "x";
  auto readOnly = Registry::Open(dir_ / "plain" / "machine.db", dir_ / "user.db");
  EXPECT_FALSE(MarkRunStarted(*readOnly));
  MarkRunEnded(*readOnly, {"/usr/bin/orvelcheck", "", kDefaultWindowRect});
  EXPECT_EQ(StoredWindowRect(*readOnly, kScreen), kDefaultWindowRect);
}

}  // namespace
}  // namespace ratimo::check
