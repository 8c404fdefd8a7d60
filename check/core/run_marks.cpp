/*
 * Keeps the wizard's run markers under HKLM. MarkRunStarted reports the old LastCrashed value and
 * sets it to 1. MarkRunEnded sets it back to 0 and stores the path, command line and window
 * rectangle. A run that never reaches MarkRunEnded is therefore seen as crashed at the next start.
 * The rectangle is stored as 16 little-endian bytes and checked against the screen when read back.
 */
#include "check/core/run_marks.h"

#include "common/registry_keys.h"

namespace ratimo::check {
namespace {

const std::string kView = std::string(keys::kCheckConfiguration) + "\\View";
const std::string kCheck16 = std::string(keys::kCheck) + "\\Check16";

bool Intersects(const WindowRect& a, const WindowRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not intersect. For
  // example, a window with left 1920 does not meet a screen with right 1920.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

WindowRect PlacedOnScreen(const std::optional<WindowRect>& stored, const WindowRect& screen) {
  // A stored rectangle that is empty or inverted (right <= left or bottom <= top), or that lies
  // wholly off the screen, falls back to kDefaultWindowRect.
  if (!stored || stored->right <= stored->left || stored->bottom <= stored->top || !Intersects(*stored, screen))
    return kDefaultWindowRect;
  return *stored;
}

std::vector<std::uint8_t> EncodeRect(const WindowRect& rect) {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t side : {rect.left, rect.top, rect.right, rect.bottom})
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(side) >> shift));
  return bytes;
}

std::optional<WindowRect> DecodeRect(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != 16) return std::nullopt;
  std::int32_t sides[4];
  for (int i = 0; i < 4; ++i) {
    std::uint32_t value = 0;
    // Bytes are read from b = 3 down to 0, which rebuilds each little-endian value and so inverts
    // EncodeRect.
    for (int b = 3; b >= 0; --b) value = (value << 8) | bytes[i * 4 + b];
    sides[i] = static_cast<std::int32_t>(value);
  }
  return WindowRect{sides[0], sides[1], sides[2], sides[3]};
}

bool MarkRunStarted(Registry& registry) {
  const auto value = registry.GetValue(RegRoot::HKLM, keys::kCheckConfiguration, "LastCrashed");
  // Only a stored value of exactly 1 means the last run did not end. A missing value, or one
  // AsDword yields nothing for, counts as no crash.
  const bool crashed = value && value->AsDword().value_or(0) == 1;
  registry.SetValue(RegRoot::HKLM, keys::kCheckConfiguration, "LastCrashed", RegValue::Dword(1));
  return crashed;
}

WindowRect StoredWindowRect(Registry& registry, const WindowRect& screen) {
  const auto value = registry.GetValue(RegRoot::HKLM, kView, "WindowPosition");
  // A value that is not binary, or not exactly 16 bytes, decodes to nothing and so yields the
  // default rectangle.
  return PlacedOnScreen(value && value->type == RegType::BINARY ? DecodeRect(value->data) : std::nullopt, screen);
}

void MarkRunEnded(Registry& registry, const RunEnd& end) {
  registry.SetValue(RegRoot::HKLM, keys::kCheck, "LastPath", RegValue::Sz(end.programPath));
  registry.SetValue(RegRoot::HKLM, keys::kCheck, "CmdLine", RegValue::Sz(end.commandLine));
  registry.SetValue(RegRoot::HKLM, kView, "WindowPosition", RegValue::Binary(EncodeRect(end.window)));
  registry.SetValue(RegRoot::HKLM, keys::kCheckConfiguration, "LastCrashed", RegValue::Dword(0));
  registry.DeleteKey(RegRoot::HKLM, kCheck16);
}

}  // namespace ratimo::check
