// Loading and saving the service settings, with the setup configuration word applied once.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "common/registry_keys.h"
#include "service/core/service_settings.h"
#include "tests/service/service_test_support.h"

namespace ratimo {

// Compares every field so EXPECT_EQ can check a whole ServiceSettings at once; a field missing
// from this list would go unchecked.
bool operator==(const ServiceSettings& a, const ServiceSettings& b) {
  return a.mode == b.mode && a.service == b.service && a.logging == b.logging &&
         a.tapiMonitor == b.tapiMonitor && a.product == b.product && a.router == b.router &&
         a.sdsl == b.sdsl && a.lan == b.lan && a.setupConfigPending == b.setupConfigPending &&
         a.config == b.config;
}

// gtest finds PrintTo by argument-dependent lookup and uses it to show failing values; config is
// printed in hex, and the stream is switched back to decimal afterwards.
void PrintTo(const ServiceSettings& s, std::ostream* os) {
  *os << "{mode " << s.mode << ", service '" << s.service << "', logging " << s.logging << ", tapi "
      << s.tapiMonitor << ", product " << s.product << ", router " << s.router << ", sdsl " << s.sdsl
      << ", lan " << s.lan << ", pending " << s.setupConfigPending << ", config 0x" << std::hex << s.config
      << std::dec << "}";
}

namespace {

// One value written under HKLM before the settings are loaded.
struct Seed {
  const char* key;
  const char* name;
  RegValue value;
};

// `what` only describes the case; test names come from the case index.
struct LoadCase {
  const char* what;
  std::vector<Seed> seeds;
  ServiceSettings expected;
};

// Starts from the defaults and applies `change`, so each case lists only the fields that differ
// from them.
ServiceSettings With(std::function<void(ServiceSettings&)> change) {
  ServiceSettings s;
  change(s);
  return s;
}

// kS holds the service's own values and its remembered Config; kM holds the Config word that the
// load applies.
const char* const kS = keys::kSettings;
const char* const kM = keys::kMain;

std::vector<LoadCase> LoadCases() {
  return {
      {"empty registry gives the defaults", {}, ServiceSettings{}},
      {"stored values are read; any nonzero boolean is true",
       {{kS, "Service", RegValue::Sz("eth1")},
        {kS, "Mode", RegValue::Dword(2)},
        {kS, "Product", RegValue::Dword(1)},
        {kS, "Logging", RegValue::Dword(5)},
        {kS, "Router", RegValue::Dword(0xFFFFFFFF)},
        {kS, "SDSL", RegValue::Dword(0)},
        {kS, "LAN", RegValue::Dword(1)},
        {kS, "TapiMonitor", RegValue::Dword(0)}},
       With([](auto& s) {
         // Mode 2 reads as LAN and Product 1 as Orvel_Business; Logging 5 and Router 0xFFFFFFFF
         // both read as true, while SDSL 0 leaves the default.
         s.service = "eth1";
         s.mode = LAN;
         s.product = Orvel_Business;
         s.logging = true;
         s.router = true;
         s.lan = true;
         s.tapiMonitor = false;
       })},
      {"mode 7 is Satellite", {{kS, "Mode", RegValue::Dword(7)}}, With([](auto& s) { s.mode = Satellite; })},
      {"mode 0 is RAS", {{kS, "Mode", RegValue::Dword(0)}}, With([](auto& s) { s.mode = RAS; })},
      {"mode read unsigned: 0xFFFFFFFF is Satellite, not -1",
       {{kS, "Mode", RegValue::Dword(0xFFFFFFFF)}},
       With([](auto& s) { s.mode = Satellite; })},
      {"a mode stored as text is unreadable: default",
       {{kS, "Mode", RegValue::Sz("2")}},
       ServiceSettings{}},
      {"service as unexpanded EXPAND_SZ and first string of MULTI_SZ",
       {{kS, "Service", RegValue::Sz("%ADAPTER%", RegType::EXPAND_SZ)}},
       With([](auto& s) { s.service = "%ADAPTER%"; })},
      {"service as MULTI_SZ: its first string",
       {{kS, "Service", RegValue::MultiSz({"eth2", "eth3"})}},
       With([](auto& s) { s.service = "eth2"; })},
      {"Config 0x00010102: business line behind a router",
       {{kM, "Config", RegValue::Dword(0x00010102)}},
       With([](auto& s) {
         // No Config is stored under kS yet, so the setup word is applied and marked pending.
         s.mode = LAN;
         s.lan = s.router = true;
         s.product = Orvel_Business;
         s.setupConfigPending = true;
         s.config = 0x00010102;
       })},
      {"Config with bit 12 and access type 1: symmetric, this PC dials",
       {{kM, "Config", RegValue::Dword(0x00021001)}, {kS, "Router", RegValue::Dword(1)}},
       With([](auto& s) {
         // The stored Router 1 is overridden to false, because in this configuration this PC
         // dials.
         s.mode = RAS;
         s.sdsl = s.lan = true;
         s.router = false;
         s.setupConfigPending = true;
         s.config = 0x00021001;
       })},
      {"Config product 2 wins over access type 1",
       {{kM, "Config", RegValue::Dword(0x00030201)}, {kS, "LAN", RegValue::Dword(1)}},
       With([](auto& s) {
         // The stored LAN 1 is cleared, since product 2 decides the mode.
         s.mode = Satellite;
         s.lan = false;
         s.product = Orvel_Satellite;
         s.setupConfigPending = true;
         s.config = 0x00030201;
       })},
      {"Config access type 3 makes the product Satellite",
       {{kM, "Config", RegValue::Dword(0x00040003)}},
       With([](auto& s) {
         s.mode = Satellite;
         s.product = Orvel_Satellite;
         s.setupConfigPending = true;
         s.config = 0x00040003;
       })},
      {"Config other access type: single PC; router keeps its stored value",
       {{kM, "Config", RegValue::Dword(0x00050009)},
        {kS, "Mode", RegValue::Dword(2)},
        {kS, "LAN", RegValue::Dword(1)},
        {kS, "Router", RegValue::Dword(1)}},
       With([](auto& s) {
         // The mode is forced to RAS even though Mode 2 is stored, and LAN 1 is cleared, but the
         // stored Router 1 survives.
         s.mode = RAS;
         s.router = true;
         s.setupConfigPending = true;
         s.config = 0x00050009;
       })},
      {"Config whose stamp was applied already changes nothing",
       {{kM, "Config", RegValue::Dword(0x00010102)},
        {kS, "Config", RegValue::Dword(0x00010001)},
        {kS, "Mode", RegValue::Dword(1)}},
       With([](auto& s) { s.config = 0x00010102; })},
      {"Config with a new stamp but the same access bits is applied again",
       {{kM, "Config", RegValue::Dword(0x00020102)},
        {kS, "Config", RegValue::Dword(0x00010102)},
        {kS, "Mode", RegValue::Dword(1)}},
       With([](auto& s) {
         // The remembered 0x00010102 has the same lower 16 bits as the setup word but a different
         // upper half (0x0001 against 0x0002), so the word counts as new. In the case before, the
         // upper halves were both 0x0001, and nothing was applied.
         s.mode = LAN;
         s.lan = s.router = true;
         s.product = Orvel_Business;
         s.setupConfigPending = true;
         s.config = 0x00020102;
       })},
  };
}

// Each parameter is one LoadCase from the table.
class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, ReadsSeededRegistry) {
  // Every case gets its own folder and registry, so seeds never carry over from one case to the
  // next.
  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  for (const auto& seed : GetParam().seeds)
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, seed.key, seed.name, seed.value), REG_OK);
  EXPECT_EQ(LoadSettings(*registry), GetParam().expected);
}

// Names the cases case0, case1 and so on, because the descriptions contain spaces that gtest does
// not allow in names.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoad, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Reads a DWORD from kS; a value that is missing or not a DWORD fails the test with its name.
std::uint32_t StoredDword(Registry& registry, const char* name) {
  auto value = registry.GetValue(RegRoot::HKLM, keys::kSettings, name);
  EXPECT_TRUE(value && value->AsDword()) << name;
  // Returns a fixed sentinel instead of dereferencing an empty optional.
  return value && value->AsDword() ? *value->AsDword() : 0xDEADBEEF;
}

TEST(SettingsSave, WritesEveryValueAndRemembersTheAppliedStamp) {
  test::TempFolder folder;
  auto registry = test::OpenRegistry(folder);
  // Only the setup word is seeded, so the load applies it: mode LAN, product business, router and
  // LAN on, pending.
  ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, "Config", RegValue::Dword(0x00010102)), REG_OK);
  ServiceSettings loaded = LoadSettings(*registry);
  loaded.service = "eth0";
  loaded.logging = true;
  // Saves the applied settings together with two values the test changed.
  ASSERT_EQ(SaveSettings(*registry, loaded), REG_OK);

  EXPECT_EQ(registry->GetValue(RegRoot::HKLM, keys::kSettings, "Service")->AsString(), "eth0");
  // LAN is stored as 2, and Orvel_Business as Product 1.
  EXPECT_EQ(StoredDword(*registry, "Mode"), 2u);
  EXPECT_EQ(StoredDword(*registry, "Product"), 1u);
  // True booleans are written as 0xFFFFFFFF, not 1.
  EXPECT_EQ(StoredDword(*registry, "Logging"), 0xFFFFFFFFu);
  EXPECT_EQ(StoredDword(*registry, "Router"), 0xFFFFFFFFu);
  EXPECT_EQ(StoredDword(*registry, "LAN"), 0xFFFFFFFFu);
  EXPECT_EQ(StoredDword(*registry, "SDSL"), 0u);
  EXPECT_EQ(StoredDword(*registry, "TapiMonitor"), 0xFFFFFFFFu);
  // The setup word is copied under kS, which marks its stamp as applied.
  EXPECT_EQ(StoredDword(*registry, "Config"), 0x00010102u);

  // The next start applies nothing again.
  ServiceSettings again = LoadSettings(*registry);
  // The remembered Config now matches the setup word, so the second load applies nothing and reads
  // back what was saved.
  EXPECT_FALSE(again.setupConfigPending);
  // Pending is the only field expected to differ, so it is cleared before the whole-struct
  // comparison.
  loaded.setupConfigPending = false;
  EXPECT_EQ(again, loaded);
}

}  // namespace
}  // namespace ratimo
