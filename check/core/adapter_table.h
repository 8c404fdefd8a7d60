// The network adapters step 1 found, which every later step works with: step 2 tests the
// usable ones, later steps use those that answered it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ratimo::check {

namespace adapter_flags {
inline constexpr std::uint32_t kDriverProblem = 0x80;
inline constexpr std::uint32_t kEthernet = 0x10000;
inline constexpr std::uint32_t kUsable = 0x20000;   // tested by the access probe
inline constexpr std::uint32_t kVirtual = 0x40000;
inline constexpr std::uint32_t kDialUp = 0x80000;   // a modem that offers a dial-up port itself
}  // namespace adapter_flags

// What the page tells about a listed adapter when the user selects it.
enum class AdapterHelp { None, Virtual, Usable, DialUpOnly, NotReady };

struct AdapterEntry {
  int type = 2;               // 2 network adapter, 3 adapter of a PPPoE driver profile
  int profileIndex = 0;       // row of the driver profile table, 0 = none
  std::string serviceName;    // the interface name: what the probe opens
  std::string displayName;
  std::string medium;         // "Ethernet (802.3)", "WAN"
  std::uint32_t flags = 0;
  int listNumber = 0;         // 1, 2, ... among the adapters listed as active; 0 = not listed
  AdapterHelp help = AdapterHelp::None;
  bool selected = false;      // chosen for the access
  bool passed = false;        // answered the access probe
  bool bound = false;         // the driver profile's protocol is bound to it
  bool aborted = false;       // its probe test was aborted
  bool disabled = false;      // switched off (its interface is down)
  int problemCount = 0;       // its place among the devices step 1 found a problem with

  bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

inline constexpr std::size_t kMaxAdapters = 30;

struct AdapterTable {
  std::vector<AdapterEntry> rows;

  int Count(std::uint32_t flag) const {
    int n = 0;
    for (const auto& row : rows) n += row.Has(flag) ? 1 : 0;
    return n;
  }
  AdapterEntry* Find(const std::string& serviceName) {
    for (auto& row : rows)
      if (row.serviceName == serviceName) return &row;
    return nullptr;
  }
};

// The help text for a listed adapter.
const char* HelpText(AdapterHelp help);

}  // namespace ratimo::check
