// The per-user settings record: 584 bytes, little-endian, stored whole in the user's registry,
// and the rules that fill it at start from what is stored and from the machine-wide values.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ratimo::ui {

inline constexpr std::size_t kProfileSize = 584;
inline constexpr std::int32_t kOptionsPages = 5;

// Display flags at offset 12.
enum DisplayFlag : std::uint32_t {
  kDisplayOn = 1,
  kOnlyWhileConnected = 2,
  kCompactWindow = 4,
  kCompactOnTop = 8,
  kCompactGraph = 16,  // the compact window also draws the last minutes of both rates
};

// Access option bits at offset 28.
enum AccessBit : std::uint32_t { kRouter = 4, kMultiPc = 8, kSymmetric = 256 };

struct UiProfile {
  std::int32_t startWithSystem = 0;
  std::int32_t optionsPage = 0;
  std::uint32_t displayFlags = kDisplayOn | kCompactWindow | kCompactOnTop;
  std::int32_t optimized = 0;
  std::int32_t maxRx = 0;  // kbit/s
  std::int32_t maxTx = 0;
  std::uint32_t accessBits = 0;
  std::string lanAdapter;  // at most 255 bytes
  std::uint32_t configCopy = 0;
  std::string satelliteAdapter;
  std::int32_t logging = 0;
  std::int32_t autoUpdate = 1;
  std::int32_t tapiMonitor = 1;
  std::int32_t mode = 1;
  std::int32_t product = 0;
  std::array<std::uint8_t, 12> reserved556{};  // kept as found
  std::array<std::uint8_t, 4> reserved580{};

  bool operator==(const UiProfile&) const = default;
};

// The machine-wide values read at start.
struct MachineValues {
  std::uint32_t config = 0;
  std::optional<std::uint32_t> maxRx, maxTx;
  std::string updateUrl;
  std::uint32_t updateInterval = 30;
};

// An adapter identity as the record's 256-byte field holds it: at most 255 bytes and the
// terminator, cut before a UTF-8 sequence rather than inside it.
std::string FitAdapterField(std::string text);

std::vector<std::uint8_t> EncodeProfile(const UiProfile& profile);
// The defaults with the stored bytes copied over them (at most 584); records of 562 bytes or
// less switch the automatic update check on, shorter than 576 telephony monitoring. The mode
// is clamped to 1..3 and the options page to the sheet's pages.
UiProfile DecodeProfile(const std::optional<std::vector<std::uint8_t>>& stored);
// Scale maxima from the machine when the profile has none (0 or less) or a new setup
// configuration arrived; a new configuration also switches the update check on.
void ApplyMachineValues(UiProfile& profile, const MachineValues& machine);

}  // namespace ratimo::ui
