#include "ui/core/visibility.h"

#include "common/network_mode.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {

Display WantedDisplay(std::uint32_t flags, std::int32_t mode, bool connected, Display current) {
  const Display kind = (flags & kCompactWindow) ? Display::Compact : Display::Bar;
  if (!(flags & kDisplayOn)) return Display::None;
  if (!(flags & kOnlyWhileConnected) || mode == LAN) return kind;
  if (connected) return kind;
  return current == kind ? Display::None : current;
}

std::uint32_t RememberDisplay(std::uint32_t flags, Display shown) {
  // A closed display keeps its kind, so that switching the display on brings back the same one.
  if (shown == Display::None) return flags & ~std::uint32_t{kDisplayOn};
  flags |= kDisplayOn;
  return shown == Display::Compact ? flags | kCompactWindow : flags & ~std::uint32_t{kCompactWindow};
}

}  // namespace ratimo::ui
