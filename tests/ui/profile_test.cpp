/*
 * Checks the persisted UI profile: its 584-byte record layout, what decoding does with missing,
 * short or out-of-range data, and how machine-wide values replace the rate scale maxima.
 * EncodeProfile and DecodeProfile are tested as a pair, so every layout claim is also a round-trip
 * claim. ApplyMachineValues runs after decoding and may rewrite maxRx, maxTx, autoUpdate and
 * configCopy. ProfileStore ties these together over a registry: it writes the record under the
 * user's hive and reads the maxima from the machine's.
 */
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "tests/service/service_test_support.h"
#include "ui/core/profile_store.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {
namespace {

// Reads a little-endian 32-bit value at a byte offset. The top byte is widened to uint32 before
// the 24-bit shift; shifted as a promoted int, a byte of 0x80 or more would overflow.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Without any record, every field takes its default; the compact-graph bit is not among the
// default display flags.
TEST(UiProfile, MissingRecordGivesTheDefaults) {
  const UiProfile p = DecodeProfile(std::nullopt);
  EXPECT_EQ(p.displayFlags, 0xDu);  // on, compact, on top, always
  EXPECT_EQ(p.optionsPage, 0);
  EXPECT_EQ(p.autoUpdate, 1);
  EXPECT_EQ(p.tapiMonitor, 1);
  EXPECT_EQ(p.mode, 1);
  EXPECT_FALSE(p.displayFlags & kCompactGraph);
}

TEST(UiProfile, RecordIsLittleEndianAt584BytesAndRoundTrips) {
  UiProfile p;
  p.startWithSystem = 1;
  p.optionsPage = 3;
  p.displayFlags = 0x1F;
  p.maxRx = 3072;
  p.maxTx = 512;
  p.accessBits = kSymmetric | kRouter;
  p.lanAdapter = "eth0";
  p.configCopy = 0x00020102;
  p.satelliteAdapter = "dvb0";
  p.mode = 2;
  p.product = 1;
  // A non-zero reserved byte makes the final round trip prove that reserved bytes are carried
  // through and not zeroed on decode.
  p.reserved556[0] = 0x5A;
  const auto bytes = EncodeProfile(p);
  ASSERT_EQ(bytes.size(), 584u);
  // The record's own length is also its first field.
  EXPECT_EQ(U32(bytes, 0), 584u);
  EXPECT_EQ(U32(bytes, 20), 3072u);
  EXPECT_EQ(U32(bytes, 28), 260u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32])), "eth0");
  EXPECT_EQ(U32(bytes, 288), 0x00020102u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[292])), "dvb0");
  EXPECT_EQ(U32(bytes, 572), 2u);
  EXPECT_EQ(DecodeProfile(bytes), p);
}

// Stored values of 0 are chosen against defaults of 1, so a default shows wherever the record is
// too short. Traced: tapiMonitor is read only from 576 bytes up, autoUpdate from 563, and the
// display flags from 16. Records longer than 584 decode like full ones.
TEST(UiProfile, ShorterRecordsSwitchOnWhatTheyCannotHold) {
  UiProfile stored;
  stored.autoUpdate = 0;
  stored.tapiMonitor = 0;
  stored.displayFlags = kDisplayOn;
  const auto full = EncodeProfile(stored);
  struct Case { std::size_t length; std::int32_t autoUpdate, tapi; };
  const Case cases[] = {{584, 0, 0}, {600, 0, 0}, {576, 0, 0}, {575, 0, 1}, {563, 0, 1}, {562, 1, 1}, {560, 1, 1}, {4, 1, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(full.begin(), full.begin() + std::min(c.length, full.size()));
    // Zero-pads past the real record when the requested length is longer, as in the 600-byte case.
    bytes.resize(c.length, 0);
    const UiProfile p = DecodeProfile(bytes);
    EXPECT_EQ(p.autoUpdate, c.autoUpdate) << c.length;
    EXPECT_EQ(p.tapiMonitor, c.tapi) << c.length;
    EXPECT_EQ(p.displayFlags, c.length >= 16 ? std::uint32_t{kDisplayOn} : 0xDu) << c.length;
  }
}

// Decoding clamps out-of-range values. A mode below 1 becomes 1 and one above 3 becomes 3. A page
// outside 0 to 4 goes back to 0, as 5, -1 and 1 << 30 show.
TEST(UiProfile, ModeAndOptionsPageAreClamped) {
  struct Case { std::int32_t mode, page, wantMode, wantPage; };
  const Case cases[] = {{0, 0, 1, 0}, {-4, 4, 1, 4}, {2, 5, 2, 0}, {3, -1, 3, 0}, {7, 2, 3, 2}, {1, 1 << 30, 1, 0}};
  for (const Case& c : cases) {
    UiProfile stored;
    stored.mode = c.mode;
    stored.optionsPage = c.page;
    const UiProfile p = DecodeProfile(EncodeProfile(stored));
    EXPECT_EQ(p.mode, c.wantMode) << c.mode;
    EXPECT_EQ(p.optionsPage, c.wantPage) << c.page;
  }
}

// With no zero byte in the 256-byte field, decoding stops at 255 bytes. A 400-byte name is cut to
// 255 on encode, so it keeps its terminator.
TEST(UiProfile, AdapterWithoutTerminatorEndsInsideItsField) {
  std::vector<std::uint8_t> bytes = EncodeProfile(UiProfile{});
  std::fill(bytes.begin() + 32, bytes.begin() + 288, 'x');
  EXPECT_EQ(DecodeProfile(bytes).lanAdapter, std::string(255, 'x'));
  UiProfile longName;
  longName.lanAdapter = std::string(400, 'y');
  EXPECT_EQ(DecodeProfile(EncodeProfile(longName)).lanAdapter, std::string(255, 'y'));
}

// Traced from the cases: the machine's value replaces a stored maximum that is zero or negative.
// Download is held between 768 and 8000, and upload between 128 and 8000 and never above download
// (1024/2048 gives 1024/1024). 0xFFFFFFFF counts as large, not as -1. A missing machine value
// gives 768/128.
TEST(UiProfile, ScaleMaximaComeFromTheMachineWhenMissingOrNewlyConfigured) {
  struct Case {
    std::int32_t maxRx, maxTx;
    std::uint32_t copy, config;
    std::optional<std::uint32_t> machineRx, machineTx;
    std::int32_t wantRx, wantTx, wantUpdate;
    std::uint32_t wantCopy;
  };
  const Case cases[] = {
      {0, 0, 0, 0, std::nullopt, std::nullopt, 768, 128, 0, 0},
      {0, 0, 0, 0, 1024u, 256u, 1024, 256, 0, 0},
      {0, 0, 0, 0, 100u, 256u, 768, 256, 0, 0},
      {0, 0, 0, 0, 9000u, 9000u, 8000, 8000, 0, 0},
      {0, 0, 0, 0, 1024u, 2048u, 1024, 1024, 0, 0},
      {0, 0, 0, 0, 2048u, 100u, 2048, 128, 0, 0},
      {0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 8000, 8000, 0, 0},
      // Negative maxima would make the gauges divide by them: taken as missing.
      {-1, 128, 0, 0, 1536u, 192u, 1536, 192, 0, 0},
      {768, -50, 0, 0, 1536u, 192u, 1536, 192, 0, 0},
      // Stored maxima stay while the setup configuration is the one seen before.
      {2048, 384, 0x00010000, 0x00010102, 1024u, 256u, 2048, 384, 0, 0x00010000},
      {2048, 384, 0, 0, 1024u, 256u, 2048, 384, 0, 0},
      // A new configuration takes the machine's maxima and switches the update check on.
      {2048, 384, 0x00010000, 0x00020102, 1024u, 256u, 1024, 256, 1, 0x00020102},
  };
  for (const Case& c : cases) {
    UiProfile p;
    p.maxRx = c.maxRx;
    p.maxTx = c.maxTx;
    p.configCopy = c.copy;
    // Starting at 0 means a 1 afterwards can only come from ApplyMachineValues.
    p.autoUpdate = 0;
    MachineValues m;
    m.config = c.config;
    m.maxRx = c.machineRx;
    m.maxTx = c.machineTx;
    ApplyMachineValues(p, m);
    EXPECT_EQ(p.maxRx, c.wantRx) << c.maxRx << "/" << c.maxTx;
    EXPECT_EQ(p.maxTx, c.wantTx) << c.maxRx << "/" << c.maxTx;
    EXPECT_EQ(p.autoUpdate, c.wantUpdate);
    EXPECT_EQ(p.configCopy, c.wantCopy);
  }
}

// A temporary registry: HKLM supplies the machine maxima, and the record must land only under the
// user's settings key in HKCU.
TEST(ProfileStore, KeepsRecordsInTheUsersFileAndReadsTheMachine) {
  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  ProfileStore store(*registry);
  ASSERT_EQ(registry->SetValue(RegRoot::HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "MaxRx", RegValue::Dword(2048)), REG_OK);
  ASSERT_EQ(registry->SetValue(RegRoot::HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "MaxTx", RegValue::Dword(192)), REG_OK);
  // LoadProfile applies the machine values after decoding, so the HKLM maxima appear even though
  // no record has been saved yet.
  UiProfile p = store.LoadProfile();
  EXPECT_EQ(p.maxRx, 2048);
  EXPECT_EQ(p.maxTx, 192);
  p.displayFlags = kDisplayOn | kCompactGraph;
  ASSERT_TRUE(store.SaveProfile(p));
  EXPECT_EQ(store.LoadProfile(), p);
  auto stored = registry->GetValue(RegRoot::HKCU, "Software\\Kestrona\\Orvel Ratimo\\Settings", "Profile");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, RegType::BINARY);
  EXPECT_EQ(stored->data.size(), 584u);
  EXPECT_FALSE(registry->GetValue(RegRoot::HKLM, "Software\\Kestrona\\Orvel Ratimo\\Settings", "Profile"));

  // The compact window's place is a separate value, absent until first saved; a negative
  // coordinate comes back unchanged.
  EXPECT_FALSE(store.LoadCompactPlace());
  ASSERT_TRUE(store.SaveCompactPlace(-20, 700));
  EXPECT_EQ(store.LoadCompactPlace(), std::make_pair(-20, 700));
}

}  // namespace
}  // namespace ratimo::ui
