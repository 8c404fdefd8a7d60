/*
 * Reads and writes the user interface's settings under the user's "Settings" key. It also reads
 * the machine-wide values from the suite's main key. LoadProfile decodes the user's binary record
 * and then lays the machine values over it. The bar state and the compact window's place are kept
 * as separate values.
 */
#include "ui/core/profile_store.h"

#include "common/registry_keys.h"

namespace ratimo::ui {
namespace {

constexpr const char* kUserSettings = "Software\\Kestrona\\Orvel Ratimo\\Settings";

}  // namespace

std::optional<std::vector<std::uint8_t>> ProfileStore::Binary(const char* name) {
  auto value = registry_.GetValue(RegRoot::HKCU, kUserSettings, name);
  // A missing value and a value of any other type both give nullopt. The decoder then gets nothing
  // instead of data it cannot read.
  if (!value || value->type != RegType::BINARY) return std::nullopt;
  return value->data;
}

MachineValues ProfileStore::LoadMachineValues() {
  MachineValues m;
  // Absent values give Config 0 and UpdateInterval 30. MaxRx and MaxTx stay optional, so "not set"
  // can be told apart from 0.
  m.config = registry_.GetDword(RegRoot::HKLM, keys::kMain, "Config").value_or(0);
  m.maxRx = registry_.GetDword(RegRoot::HKLM, keys::kMain, "MaxRx");
  m.maxTx = registry_.GetDword(RegRoot::HKLM, keys::kMain, "MaxTx");
  m.updateInterval = registry_.GetDword(RegRoot::HKLM, keys::kMain, "UpdateInterval").value_or(30);
  if (auto url = registry_.GetValue(RegRoot::HKLM, keys::kMain, "UpdateUrl"))
    m.updateUrl = url->AsString().value_or("");
  return m;
}

UiProfile ProfileStore::LoadProfile() {
  UiProfile profile = DecodeProfile(Binary("Profile"));
  // The machine values are applied after decoding, so they are laid over whatever the user's
  // record held.
  ApplyMachineValues(profile, LoadMachineValues());
  return profile;
}

bool ProfileStore::SaveProfile(const UiProfile& profile) {
  return registry_.SetValue(RegRoot::HKCU, kUserSettings, "Profile", RegValue::Binary(EncodeProfile(profile))) ==
         REG_OK;
}

BarState ProfileStore::LoadBarState(std::uint32_t allowed, const NaturalBar& natural) {
  return DecodeBarState(Binary("BarState"), allowed, natural);
}

bool ProfileStore::SaveBarState(const BarState& state) {
  return registry_.SetValue(RegRoot::HKCU, kUserSettings, "BarState", RegValue::Binary(EncodeBarState(state))) ==
         REG_OK;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ProfileStore::LoadCompactPlace() {
  auto left = registry_.GetDword(RegRoot::HKCU, kUserSettings, "Left");
  auto top = registry_.GetDword(RegRoot::HKCU, kUserSettings, "Top");
  if (!left || !top) return std::nullopt;
  // The DWORDs are cast back to signed, so a negative place saved by SaveCompactPlace, such as
  // -200 on a monitor left of the primary one, comes back as -200.
  return std::make_pair(static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top));
}

bool ProfileStore::SaveCompactPlace(std::int32_t left, std::int32_t top) {
  return registry_.Transact(RegRoot::HKCU, [&](RegWriter& w) {
    RegStatus status = w.SetValue(RegRoot::HKCU, kUserSettings, "Left", RegValue::Dword(static_cast<std::uint32_t>(left)));
    // "Top" is written only after "Left" succeeds. The first failing status is what the
    // transaction receives.
    if (status == REG_OK) status = w.SetValue(RegRoot::HKCU, kUserSettings, "Top", RegValue::Dword(static_cast<std::uint32_t>(top)));
    return status;
  }) == REG_OK;
}

}  // namespace ratimo::ui
