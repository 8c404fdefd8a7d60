/*
 * Works out the update description's address and file name, keeps the next automatic check as a
 * local day count, and judges a downloaded description against the installed build. The day count
 * is stored in the user's settings key as the eight raw bytes of a double, least significant
 * first.
 */
#include "ui/core/update_check.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/update_description.h"
#include "platform/local_time.h"

namespace ratimo::ui {
namespace {

constexpr const char* kUserSettings = "Software\\Kestrona\\Orvel Ratimo\\Settings";
constexpr const char* kDefaultAddress = "http://www.orvel.example/test/zqupdate/%s";
// 1970-01-01 as a day count since 1899-12-30.
constexpr double kUnixEpochDays = 25569.0;

}  // namespace

std::string UpdateAddress(const MachineValues& machine) {
  std::string address = machine.updateUrl.empty() ? kDefaultAddress : machine.updateUrl;
  // Only the first "%s" is replaced; an address without one is used as given.
  if (const auto at = address.find("%s"); at != std::string::npos) address.replace(at, 2, kUpdateFileName);
  return address;
}

std::string UpdateFileName(const std::string& address) {
  // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole address is
  // taken as the name.
  const std::string name = address.substr(address.rfind('/') + 1);
  const bool plain = !name.empty() && name != "." && name != ".." &&
                     name.find_first_of("\\:?#%") == std::string::npos;
  return plain ? name : kUpdateFileName;
}

std::optional<double> DayCount(std::int64_t seconds) {
  const auto local = ToLocalTime(seconds);
  if (!local) return std::nullopt;
  // Adding the zone offset before dividing yields local time: 86400 seconds at offset 3600 gives
  // 25569 + 90000/86400 ≈ 25570.04.
  return kUnixEpochDays + static_cast<double>(seconds + local->tm_gmtoff) / 86400.0;
}

// Comparing ceilings counts whole days. A stored 45000.25 against now 45000.9 gives 45001 both
// times, so the check is not due; now 45001.1 rounds to 45002, so it is due.
bool UpdateDue(std::optional<double> next, double now) { return !next || std::ceil(now) > std::ceil(*next); }

std::optional<double> LoadNextUpdate(Registry& registry) {
  const auto value = registry.GetValue(RegRoot::HKCU, kUserSettings, "NextUpdate");
  if (!value || value->data.size() != 8) return std::nullopt;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{value->data[i]} << (8 * i);
  const double day = std::bit_cast<double>(bits);
  // NaN or infinity reads as nothing stored, which UpdateDue treats as due.
  if (!std::isfinite(day)) return std::nullopt;
  return day;
}

bool SaveNextUpdate(Registry& registry, double dayCount) {
  const auto bits = std::bit_cast<std::uint64_t>(dayCount);
  std::vector<std::uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return registry.SetValue(RegRoot::HKCU, kUserSettings, "NextUpdate", RegValue::Binary(std::move(bytes))) == REG_OK;
}

UpdateFinding EvaluateUpdate(std::string_view body, std::uint32_t installedBuild) {
  const auto description = UpdateDescription::Parse(body);
  if (!description) return {false, 0, false, "Die Update-Informationen sind unvollständig oder beschädigt."};
  const long build = description->Integer("Version", "Build", 0);
  // A description without a build entry yields 0, which is never more than an unsigned installed
  // build.
  return {true, build, build > static_cast<long>(installedBuild), {}};
}

std::string HttpFailureText(const std::string& address, int status, const std::string& statusText) {
  return "URL '" + address + "'\nHTTP Fehler " + std::to_string(status) + ", (" + statusText + ")";
}

std::string DownloadFailedText(const std::string& error) {
  return "Der Download der Update-Informationen ist fehlgeschlagen!\n\n" + error + "\n";
}

}  // namespace ratimo::ui
