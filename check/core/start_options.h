// What a start of the wizard asks for: the switches of its command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace ratimo::check {

struct StartOptions {
  bool setupMode = false;        // "s": steps 1 and 2 only, to choose the adapter at installation
  int driverProfile = 0;         // "p<d>": row of the driver profile table, 0 = none
  bool bindingCheck = false;     // profile set while not in setup mode (as seen when "p" came)
  std::optional<std::uint32_t> ispMask;  // "m<hex>": providers offered in step 4
  std::optional<int> updateKind;         // "u[d]": an update check only, no window
};

// Tokens split at '-' and '/', each known by its first letter in any case; others are ignored.
// Evaluated left to right, so "p" sees "s" only when "s" came first.
StartOptions ParseStartOptions(std::string_view commandLine);

}  // namespace ratimo::check
